#include <gtest/gtest.h>
#include <cstdlib>
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Threading/Thread.h"

TEST(RuntimeInitialize, RecordsMainThreadOnceAndCleanupPairsWithIt)
{
    // The clean-up shuts the memory manager down for good: a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RuntimeCleanup();
            bool ok = !IsRuntimeInitialized();
            RuntimeInitialize();
            ok = ok && IsRuntimeInitialized() && IsMainThread();
            RuntimeInitialize();
            ok = ok && IsRuntimeInitialized();
            RuntimeCleanup();
            ok = ok && !IsRuntimeInitialized();
            RuntimeCleanup();
            ok = ok && !IsRuntimeInitialized();
            exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

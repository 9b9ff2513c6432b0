#include <gtest/gtest.h>
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Threading/Thread.h"

TEST(RuntimeInitialize, RecordsMainThreadOnceAndCleanupPairsWithIt)
{
    RuntimeCleanup();
    EXPECT_FALSE(IsRuntimeInitialized());
    RuntimeInitialize();
    EXPECT_TRUE(IsRuntimeInitialized());
    EXPECT_TRUE(IsMainThread());
    RuntimeInitialize();
    EXPECT_TRUE(IsRuntimeInitialized());
    RuntimeCleanup();
    EXPECT_FALSE(IsRuntimeInitialized());
    RuntimeCleanup();
    EXPECT_FALSE(IsRuntimeInitialized());
}

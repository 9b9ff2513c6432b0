// Starts the runtime once, on the main thread, before any test of this executable runs.
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include <gtest/gtest.h>

namespace
{
    class ManagedRuntimeEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            RuntimeInitialize();
            ASSERT_TRUE(InitializeManagedRuntime("KELTO Root Domain", "unused_application_configuration"));
        }
    };

    ::testing::Environment* const s_ManagedRuntimeEnvironment = ::testing::AddGlobalTestEnvironment(new ManagedRuntimeEnvironment());
}

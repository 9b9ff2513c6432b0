#include <gtest/gtest.h>
#include "Runtime/Misc/RuntimeInitialize.h"

namespace
{
// The player's subsystems run on a started runtime: the main thread recorded and the file system up.
class PlayerTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RuntimeInitialize(); }
    void TearDown() override { RuntimeCleanup(); }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new PlayerTestEnvironment);
}

// Test programs of the subsystems above the core start the runtime as the player does, so the
// registry's initializers (common-string index, tables, per-class sets) are in place.
#include <gtest/gtest.h>
#include "Runtime/Misc/RuntimeInitialize.h"

namespace
{
class RuntimeTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RuntimeInitialize(); }
    void TearDown() override { RuntimeCleanup(); }
};

const ::testing::Environment* const s_RuntimeEnvironment = ::testing::AddGlobalTestEnvironment(new RuntimeTestEnvironment);
}

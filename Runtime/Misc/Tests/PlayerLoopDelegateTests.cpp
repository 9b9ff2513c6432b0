// Managed delegate steps: a node without a native slot runs its managed method on its target.
#include <gtest/gtest.h>
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

namespace PlayerLoopTests
{
// A managed update delegate that counts its calls on the instance and on the class.
struct StepDelegate : ManagedObject
{
    // The strong and weak targets each carry their own count, so a call that reached the wrong
    // instance would show up as 3 on one and 1 on the other.
    int32_t m_Ticks;
    static int32_t s_StaticTicks;
    void Tick() { ++m_Ticks; }
    static void StaticTick() { ++s_StaticTicks; }
    ZELKO_MANAGED_CLASS();
};
int32_t StepDelegate::s_StaticTicks = 0;
}

ZELKO_BEGIN_MANAGED_CLASS(PlayerLoopTests::StepDelegate, "Assembly-CSharp.dll", "PlayerLoopTests", "StepDelegate", ManagedObject)
    ZELKO_FIELD(m_Ticks, kManagedFieldPublic)
    ZELKO_METHOD(Tick, kManagedMethodPublic)
    ZELKO_METHOD(StaticTick, kManagedMethodPublic | kManagedMethodStatic)
ZELKO_END_MANAGED_CLASS()

namespace
{
using PlayerLoopTests::StepDelegate;

TEST(PlayerLoopDelegateTest, DelegateStepsRunOnTheirTargetOrStatically)
{
    RuntimeInitialize();
    // The runtime may already be running in this process, so it is started only when it is not; a
    // failed start ends the test before managed objects are made.
    if (!IsManagedRuntimeInitialized())
    {
        ASSERT_TRUE(InitializeManagedRuntime("KELTO Root Domain", "unused_application_configuration"));
    }
    ScriptingClassPtr klass = &StepDelegate::s_ManagedClass;
    StepDelegate* weakTarget = static_cast<StepDelegate*>(NewScriptingObject(klass));
    StepDelegate* strongTarget = static_cast<StepDelegate*>(NewScriptingObject(klass));
    // The class counter outlives the test, so it is set back in case the test runs more than once
    // in a process.
    StepDelegate::s_StaticTicks = 0;

    PlayerLoopNode nodes[4];
    // The root has nothing to run itself and covers the three nodes that follow it in the array.
    nodes[0].numSubSystems = 3;
    nodes[1].updateMethod = FindScriptingMethodByName(klass, "Tick", 0);
    nodes[1].updateTarget.AcquireStrong(strongTarget);
    nodes[2].updateMethod = nodes[1].updateMethod;
    nodes[2].updateTarget.AcquireWeak(weakTarget);
    nodes[3].updateMethod = FindScriptingMethodByName(klass, "StaticTick", 0);
    ASSERT_NE(nodes[1].updateMethod, nullptr);
    ASSERT_NE(nodes[3].updateMethod, nullptr);
    // With no target bound, the third step can only count on the class.
    ASSERT_FALSE(nodes[3].updateTarget.HasTarget());

    // Two runs give 2 on each counter, which also shows that a run does not use up a node's method
    // or target.
    RunPlayerLoopNode(nodes[0]);
    RunPlayerLoopNode(nodes[0]);
    EXPECT_EQ(strongTarget->m_Ticks, 2);
    EXPECT_EQ(weakTarget->m_Ticks, 2);
    EXPECT_EQ(StepDelegate::s_StaticTicks, 2);
}
}

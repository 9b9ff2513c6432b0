#include "Runtime/Scripting/Tests/ModuleAssemblyStandIn.h"
#include "Modules/XR/XRScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/XR/XRSubsystemManager.h"

namespace
{
class XRSubsystemManagerScriptingTest : public ModuleAssemblyStandInTest
{
};
}

// With the scripting runtime up, the teardown reaches both script-side lists by name in the XR
// module's own assembly.
TEST_F(XRSubsystemManagerScriptingTest, TeardownClearsTheScriptSideListsThroughTheirMethods)
{
    ASSERT_NE(GetMonoManager(), nullptr);
    Serve("ZelkoEngine.XRModule.dll", "ZelkoEngine.XRModule.dll");
    LogCapture log;
    const XRScriptingClasses& record = GetXRScriptingClasses();
    EXPECT_NE(record.internal_SubsystemInstances_Internal_ClearManagedInstances, nullptr);
    EXPECT_NE(record.internal_SubsystemDescriptors_Internal_ClearManagedDescriptors, nullptr);
    log.Clear();
    XRSubsystemManager manager;
    manager.Teardown();
    EXPECT_EQ(log.Text(), "") << "both methods were found and called";
}

/*
 * Two tests check calls from native XR code into managed classes. One runs the subsystem manager's
 * teardown and expects an empty log. The other puts a recording class in place of the managed
 * input tracking class, connects a test device through the hub and checks which calls arrive
 * before and after a scene load. Its fixture swaps the process-wide assembly table, so setup and
 * teardown must stay paired.
 */
#include "Runtime/Scripting/Tests/ModuleAssemblyStandIn.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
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
    // Whatever the class lookup above logged is dropped here, so the final check sees only what
    // Teardown itself logs.
    log.Clear();
    XRSubsystemManager manager;
    manager.Teardown();
    EXPECT_EQ(log.Text(), "") << "both methods were found and called";
}

// ---- delivery of tracking events to the managed input tracking class ----------------------

#include <vector>
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/XR/XRInputTracking.h"
#include "Runtime/XR/Tests/XRTestDevices.h"

// A stand-in of the managed class that records what it is called with.
namespace TrackingTests
{
    struct InputTracking : ManagedObject
    {
        struct Call
        {
            int32_t type, node;
            uint64_t id;
            bool tracked;
        };
        // Static because the recorded method is static too. The list outlives a test, so SetUp
        // empties it before each one.
        static std::vector<Call> s_Calls;
        static void InvokeTrackingEvent(int32_t type, int32_t node, uint64_t id, bool tracked) { s_Calls.push_back(Call{type, node, id, tracked}); }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<InputTracking::Call> InputTracking::s_Calls;
}
ZELKO_BEGIN_MANAGED_CLASS(TrackingTests::InputTracking, "TrackingTests.XRModule.dll", "ZelkoEngine.XR", "InputTracking", ManagedObject)
    ZELKO_METHOD(InvokeTrackingEvent, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
// The engine assembly without the class, the stand-in module after it: the lookup by
// "ZelkoEngine.dll" goes on into the module assemblies.
class XRTrackingDeliveryTest : public XRInputHubTest
{
protected:
    void SetUp() override
    {
        XRInputHubTest::SetUp();
        m_Previous = GetScriptingAssemblyTable();
        m_Table.names.push_back(core::string("ZelkoEngine.dll"));
        m_Table.images.push_back(nullptr);
        m_Table.types.push_back(0);
        m_Table.names.push_back(core::string("TrackingTests.XRModule.dll"));
        m_Table.images.push_back(GetScriptingAssemblyImage(OpenScriptingAssembly("TrackingTests.XRModule.dll")));
        m_Table.types.push_back(2);
        // The table is installed by address and lives in the fixture, so TearDown has to put the
        // previous one back before the fixture is destroyed.
        SetScriptingAssemblyTable(&m_Table);
        // Index 1 matches the high half of the device id used below. Place fills index 0 with
        // null, which the hub skips.
        Place(1, &subsystem);
        TrackingTests::InputTracking::s_Calls.clear();
    }
    void TearDown() override
    {
        // The test's scene-load callback turns tracking on, and that state is static, so it is
        // switched off again for later tests.
        XRInputTracking::SetTrackingEnabled(false);
        SetScriptingAssemblyTable(m_Previous);
        XRInputHubTest::TearDown();
    }
    ScriptingAssemblyTable m_Table;
    const ScriptingAssemblyTable* m_Previous = nullptr;
    TestXRSubsystem subsystem;
};
}

TEST_F(XRTrackingDeliveryTest, ANodeAddedBeforeTheFirstSceneLoadIsDeliveredAfterIt)
{
    ASSERT_NE(GetMonoManager(), nullptr);
    XRInputTracking tracking;
    TestXRDevice& hand = subsystem.Add((uint64_t(1) << 32) | 7, 2);
    hand.record.deviceName = "Hand";
    hand.AddFeature("rotation", 5, {"DeviceRotation"}, 16);
    // Finish must follow the last AddFeature: the record points into vectors that may move when
    // they grow.
    hand.Finish();
    ConnectXRInputDevice(&hand.record);
    UpdateXRInput(0);
    EXPECT_TRUE(TrackingTests::InputTracking::s_Calls.empty()) << "no delivery before a scene load";

    // What the scene code does once a load is integrated.
    GetGlobalCallbacks().afterSceneIntegrate.Invoke(0, nullptr, 0);
    UpdateXRInput(0);
    const std::vector<TrackingTests::InputTracking::Call>& calls = TrackingTests::InputTracking::s_Calls;
    // One connection yields two calls in a fixed order: type 0 with tracked false, then type 2
    // with tracked true.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].type, 0) << "node added";
    EXPECT_EQ(calls[0].node, 4);
    EXPECT_EQ(calls[0].id, (uint64_t(1) << 32) | 7);
    EXPECT_FALSE(calls[0].tracked);
    EXPECT_EQ(calls[1].type, 2) << "then tracking acquired: no IsTracked feature";
    EXPECT_TRUE(calls[1].tracked);
    // The hub and its listeners must let go of the record while the device that holds it still
    // exists.
    DisconnectXRInputDevice(&hand.record);
}

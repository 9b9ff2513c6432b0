/*
 * Checks two listeners of the XR hub: one turns device features into joystick buttons and axes,
 * the other turns rotation features into tracked nodes with queued events. Both fixtures place a
 * test subsystem in slot 1, and the tests build devices there, connect them, change their state
 * bytes and run updates. Joystick results are read back from an input manager installed for the
 * test, tracking results from the node list and the pending events. Joystick names and the
 * tracking switch outlive a single test, which is why names are made unique and the switch is
 * turned off again.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/XR/XRInputManager.h"
#include "Runtime/XR/XRInputTracking.h"
#include "Runtime/XR/Tests/XRTestDevices.h"

namespace
{
// Joystick names stay registered for the process, so each test names its devices its own way.
std::string UniqueName(const char* base)
{
    // One counter serves all callers, so two calls with the same base still differ, for instance
    // "Wand 1" and "Wand 2".
    static int s_Count = 0;
    return std::string(base) + " " + std::to_string(++s_Count);
}

// Gives each test a fresh input manager in the manager table, so keys and axes start without
// anything left from another test.
class XRJoystickTest : public XRInputHubTest
{
protected:
    void SetUp() override
    {
        XRInputHubTest::SetUp();
        input = CreateObject<InputManager>();
        SetManagerInTable(kInputManagerSlot, input);
        Place(1, &subsystem);
    }
    void TearDown() override
    {
        // The table entry is cleared before the object is deleted, so that nothing can look up a
        // manager that is gone.
        SetManagerInTable(kInputManagerSlot, nullptr);
        DeleteObject(input);
        XRInputHubTest::TearDown();
    }
    TestXRDevice& Controller(uint32_t number, int32_t role, const std::string& name)
    {
        TestXRDevice& device = subsystem.Add((uint64_t(1) << 32) | number, role);
        device.record.deviceName = name.c_str();
        return device;
    }

    InputManager* input = nullptr;
    TestXRSubsystem subsystem;
};

// Turns mappings into plain rows of numbers, so that one comparison covers their values, their
// count and their order.
std::vector<std::vector<int32_t> > MappingsOf(const XRInputManager& manager, size_t record)
{
    std::vector<std::vector<int32_t> > rows;
    for (const XRJoystickMapping& m : manager.GetDevices()[record].mappings)
        rows.push_back({m.featureIndex, m.featureType, m.index, m.secondIndex});
    return rows;
}
}

TEST_F(XRJoystickTest, FeaturesMapByTheirUsageTypeAndDeviceRole)
{
    struct Feature
    {
        const char* usage;
        int32_t type;
    };
    struct Case
    {
        const char* name;
        int32_t role;
        std::vector<Feature> features;
        std::vector<std::vector<int32_t> > mappings;  // feature, type, index, second
    };
    // Type 3 is a one-axis feature, 4 a two-axis one, and a second index of -1 means none. In the
    // first case, ButtonId3 gives button 3 and AxisId5 gives axis 4, since axis ids count from 1.
    // AxisId28 gives axis 27 and no second axis. AxisId6 has a button's type and PrimaryButton has
    // no hand, so both are skipped. The rows come out as features 3, 1, 0, so the order follows
    // the usages and not the device's features. For hands, the same usage lands elsewhere by role:
    // Trigger is axis 8 on the left and 9 on the right.
    const std::vector<Case> cases = {
        {"generic ids", 5, {{"AxisId28", 4}, {"AxisId5", 3}, {"AxisId6", 1}, {"ButtonId3", 1}, {"PrimaryButton", 1}},
         {{3, 1, 3, -1}, {1, 3, 4, -1}, {0, 4, 27, -1}}},
        {"two-axis id with a next axis", 5, {{"AxisId1", 4}}, {{0, 4, 0, 1}}},
        {"left hand", 2, {{"Primary2DAxis", 4}, {"Trigger", 3}, {"PrimaryButton", 1}, {"Thumbrest", 1}},
         {{0, 4, 0, 1}, {1, 3, 8, -1}, {2, 1, 2, -1}, {3, 1, 18, -1}}},
        {"right hand", 3, {{"Primary2DAxis", 4}, {"Trigger", 3}, {"PrimaryButton", 1}, {"Thumbrest", 1}},
         {{0, 4, 3, 4}, {1, 3, 9, -1}, {2, 1, 0, -1}, {3, 1, 19, -1}}},
        {"right hand with the wrong types", 3, {{"Primary2DAxis", 3}, {"Trigger", 1}}, {}},
    };
    for (const Case& c : cases)
    {
        XRInputManager manager;
        TestXRDevice& device = Controller(9, c.role, UniqueName(c.name));
        for (const Feature& feature : c.features)
            device.AddFeature(feature.usage, feature.type, {feature.usage}, feature.type == 4 ? 8 : 4);
        device.Finish();
        // Called on the manager directly, so the mapping is tested without the hub's list of
        // connected devices.
        manager.OnDeviceConnected(&device.record);
        if (c.mappings.empty())
        {
            EXPECT_TRUE(manager.GetDevices().empty()) << c.name << ": no mapping, no record";
            continue;
        }
        ASSERT_EQ(manager.GetDevices().size(), 1u) << c.name;
        EXPECT_EQ(MappingsOf(manager, 0), c.mappings) << c.name;
        // Gone again, so that its joystick name leaves its row to later devices.
        manager.OnDeviceDisconnected(&device.record);
        // The next case adds a device with number 9 again. Clearing comes after the disconnect,
        // while the record the manager was given still exists.
        subsystem.devices.clear();
    }
}

TEST_F(XRJoystickTest, DevicesDriveTheirJoystickAndTogetherTheAnyJoystickKeys)
{
    XRInputManager manager;
    const std::string nameA = UniqueName("Wand"), nameB = UniqueName("Wand");
    TestXRDevice& a = Controller(1, 2, nameA);
    TestXRDevice& b = Controller(2, 2, nameB);
    for (TestXRDevice* device : {&a, &b})
    {
        device->AddFeature("button", kXRInputFeatureBinary, {"PrimaryButton"}, 1);
        device->AddFeature("stick", kXRInputFeatureAxis2D, {"Primary2DAxis"}, 8);
        device->Finish();
        ConnectXRInputDevice(&device->record);
    }
    ASSERT_EQ(manager.GetDevices().size(), 2u);
    // Rows count from 0 but joystick numbers from 1, because number 0 means any joystick in the
    // key codes.
    const int joystickA = GetJoystickRowForName(nameA.c_str()) + 1;
    const int joystickB = GetJoystickRowForName(nameB.c_str()) + 1;
    // Button 2 is where PrimaryButton lands for role 2, the role of both devices.
    const int anyKey = JoystickButtonKeyCode(0, 2);

    struct Frame
    {
        uint8_t a, b;
        bool anyHeld;
    };
    // The any-joystick key is cleared by hand before each frame: it is set again only on frames
    // where the combination of both devices changes.
    const std::vector<Frame> frames = {{1, 0, true}, {0, 1, false}, {0, 0, false}, {1, 1, true}};
    // Traced through: frame 0 turns the combination on, so the key is set. In frame 1 the press
    // moves from one device to the other, the combination stays on, and the cleared key stays
    // clear. Frame 2 turns it off, and frame 3 turns it on again.
    for (size_t i = 0; i < frames.size(); ++i)
    {
        a.SetByte(0, frames[i].a);
        b.SetByte(0, frames[i].b);
        a.SetFloat(1, 0.25f, -0.5f);
        input->EndInputFrame();
        // Cleared before the update, so whatever the check finds was done by this frame's update
        // alone.
        input->SetKeyState(anyKey, false);
        UpdateXRInput(0);
        EXPECT_EQ(input->IsKeyHeld(JoystickButtonKeyCode(joystickA, 2)), frames[i].a == 1) << i;
        EXPECT_EQ(input->IsKeyHeld(JoystickButtonKeyCode(joystickB, 2)), frames[i].b == 1) << i;
        EXPECT_EQ(input->IsKeyHeld(anyKey), frames[i].anyHeld) << i;
    }
    EXPECT_EQ(input->GetJoystickAxis(joystickA, 0), 0.25f);
    EXPECT_EQ(input->GetJoystickAxis(joystickA, 1), -0.5f);

    // The update before rendering changes nothing here.
    a.SetByte(0, 0);
    input->EndInputFrame();
    UpdateXRInput(1);
    // The button's byte is already 0, so a key still held shows that this kind of update did not
    // read the device. An update of kind 0 releases it, as in frame 1.
    EXPECT_TRUE(input->IsKeyHeld(JoystickButtonKeyCode(joystickA, 2)));

    DisconnectXRInputDevice(&a.record);
    DisconnectXRInputDevice(&b.record);
    EXPECT_TRUE(manager.GetDevices().empty());
}

TEST_F(XRJoystickTest, DevicesComingAndGoingUnderNewNamesKeepGettingAJoystick)
{
    // More devices than there are joystick rows, one at a time, each under a name of its own.
    XRInputManager manager;
    // Going twice round the rows succeeds only if a disconnected device gives up its row.
    // Otherwise the names would use up the rows halfway.
    for (int i = 0; i < 2 * kMaxJoysticks; ++i)
    {
        const std::string name = UniqueName("Passing wand");
        TestXRDevice& device = Controller(uint32_t(20 + i), 2, name);
        device.AddFeature("stick", kXRInputFeatureAxis2D, {"Primary2DAxis"}, 8);
        device.Finish();
        ConnectXRInputDevice(&device.record);
        ASSERT_EQ(manager.GetDevices().size(), 1u) << name;
        const int joystick = GetJoystickRowForName(name.c_str()) + 1;
        // A lookup result of -1 would become 0 here, the number for any joystick, and must not
        // pass as a real one.
        ASSERT_GE(joystick, 1) << name;
        ASSERT_LE(joystick, kMaxJoysticks) << name;
        device.SetFloat(0, 0.75f, 0.0f);
        input->EndInputFrame();
        UpdateXRInput(0);
        // Having a row is not enough: on the second round this shows that a reused row still
        // receives values.
        EXPECT_EQ(input->GetJoystickAxis(joystick, 0), 0.75f) << name;
        DisconnectXRInputDevice(&device.record);
        EXPECT_TRUE(manager.GetDevices().empty());
    }
}

namespace
{
class XRTrackingTest : public XRInputHubTest
{
protected:
    void SetUp() override
    {
        XRInputHubTest::SetUp();
        Place(1, &subsystem);
    }
    void TearDown() override
    {
        // The switch is static and shared by all trackers, so leaving it on would let a later test
        // start as if a scene had already loaded.
        XRInputTracking::SetTrackingEnabled(false);
        XRInputHubTest::TearDown();
    }
    TestXRDevice& Device(uint32_t number, int32_t role, std::initializer_list<const char*> usages)
    {
        TestXRDevice& device = subsystem.Add((uint64_t(1) << 32) | number, role);
        device.record.deviceName = "HMD";
        for (const char* usage : usages)
            device.AddFeature(usage, std::string(usage) == "IsTracked" ? kXRInputFeatureBinary : 5, {usage}, 4);
        device.Finish();
        return device;
    }
    // Each row holds event type, node, device number and tracked flag. Masking drops the subsystem
    // half of the id, so device 3 in slot 1 shows as 3.
    static std::vector<std::vector<uint64_t> > Events(const XRInputTracking& tracking)
    {
        std::vector<std::vector<uint64_t> > events;
        for (const XRTrackingEvent& e : tracking.GetPendingEvents())
            events.push_back({e.type, e.node, e.deviceId & 0xFFFFFFFFu, e.tracked ? 1u : 0u});
        return events;
    }
    TestXRSubsystem subsystem;
};
}

TEST_F(XRTrackingTest, NodesComeFromRotationFeaturesAndWaitForTheFirstSceneLoad)
{
    XRInputTracking tracking;
    TestXRDevice& hmd = Device(1, 1, {"LeftEyeRotation", "RightEyeRotation", "CenterEyeRotation", "CameraRotation", "DeviceRotation", "DevicePosition"});
    // A position without a rotation makes no node, so this device adds nothing to the names or
    // events below.
    TestXRDevice& bare = Device(2, 1, {"LeftEyePosition"});
    ConnectXRInputDevice(&hmd.record);
    ConnectXRInputDevice(&bare.record);
    std::vector<std::string> names;
    for (const XRTrackedNode& node : tracking.GetNodes())
        names.push_back(node.name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"HMD - Left Eye", "HMD - Right Eye", "HMD - Center Eye", "HMD - Center Eye", "HMD - Head"}));
    EXPECT_EQ(tracking.GetNodes()[4].featureIndices[0], 5) << "the head's position";
    EXPECT_EQ(tracking.GetNodes()[4].featureIndices[7], -1) << "no IsTracked";
    // Type 0 is a node being added. Center eye and camera rotations both give node 2, which is why
    // it appears twice.
    EXPECT_EQ(Events(tracking), (std::vector<std::vector<uint64_t> >{{0, 0, 1, 0}, {0, 1, 1, 0}, {0, 2, 1, 0}, {0, 2, 1, 0}, {0, 3, 1, 0}}));

    UpdateXRInput(0);
    EXPECT_EQ(tracking.GetPendingEvents().size(), 5u) << "nothing happens before a scene load";
    EXPECT_FALSE(tracking.GetNodes()[0].tracked);

    // Stands in for the first scene load, after which updates start to acquire nodes and flush
    // events.
    XRInputTracking::SetTrackingEnabled(true);
    UpdateXRInput(0);
    EXPECT_TRUE(tracking.GetPendingEvents().empty()) << "flushed (no script class here: dropped)";
    for (const XRTrackedNode& node : tracking.GetNodes())
        EXPECT_TRUE(node.tracked) << "a node without IsTracked acquires on its first update";
    DisconnectXRInputDevice(&hmd.record);
    DisconnectXRInputDevice(&bare.record);
}

TEST_F(XRTrackingTest, DisconnectingQueuesTrackingLostBeforeNodeRemovedOnlyForTrackedNodes)
{
    XRInputTracking tracking;
    TestXRDevice& hand = Device(3, 2, {"DeviceRotation", "IsTracked"});
    TestXRDevice& other = Device(4, 3, {"DeviceRotation", "IsTracked"});
    ConnectXRInputDevice(&hand.record);
    ConnectXRInputDevice(&other.record);
    ASSERT_EQ(tracking.GetNodes().size(), 2u);
    hand.SetByte(1, 1);
    XRInputTracking::SetTrackingEnabled(true);
    // This update also flushes the two events for added nodes, so the list checked at the end
    // holds only what disconnecting queued.
    UpdateXRInput(0);
    EXPECT_TRUE(tracking.GetNodes()[0].tracked);
    EXPECT_FALSE(tracking.GetNodes()[1].tracked);

    DisconnectXRInputDevice(&hand.record);
    DisconnectXRInputDevice(&other.record);
    // The tracked hand queues type 3, tracking lost, and then type 1, node removed. The other was
    // never tracked and queues only the removal. Nodes 4 and 5 come from roles 2 and 3.
    EXPECT_EQ(Events(tracking), (std::vector<std::vector<uint64_t> >{{3, 4, 3, 1}, {1, 4, 3, 1}, {1, 5, 4, 0}}));
    EXPECT_TRUE(tracking.GetNodes().empty());
}

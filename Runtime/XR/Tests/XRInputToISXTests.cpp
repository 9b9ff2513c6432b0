/*
 * Checks the bridge that publishes XR devices to the input system as registered devices with state
 * events. Connecting registers a device with a JSON description, updates queue its state when the
 * bytes have changed, and disconnecting queues a removal. Commands travel the other way, from the
 * input device id back to the XR subsystem in slot 1. The event queue is shared, and taking the
 * events also empties it, so each check sees only what was queued since the last take.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Input/NativeInputBuffer.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/XR/XRInputToISX.h"
#include "Runtime/XR/Tests/XRTestDevices.h"

namespace
{
// Slot 1, device 5, which the JSON below shows as the single number 4294967301.
constexpr uint64_t kDeviceId = (uint64_t(1) << 32) | 5;

class XRInputToISXTest : public XRInputHubTest
{
protected:
    void SetUp() override
    {
        XRInputHubTest::SetUp();
        SetCurrentThreadAsMainThread();
        // Drops events queued earlier, since the tests count events exactly.
        TakeQueuedInputEvents();
        Place(1, &subsystem);
    }
    void TearDown() override
    {
        TakeQueuedInputEvents();
        XRInputHubTest::TearDown();
    }
    // The single feature is declared as large as the wanted state, which lets a test choose the
    // event size. With 0 the device has no features at all.
    TestXRDevice& AddDevice(uint64_t id, const char* serial, size_t stateBytes)
    {
        TestXRDevice& device = subsystem.Add(id, 2);
        device.record.deviceName = "Wand";
        device.record.manufacturer = "Acme";
        device.record.serialNumber = serial;
        if (stateBytes > 0)
            device.AddFeature("trigger", kXRInputFeatureAxis1D, {"Trigger"}, uint32_t(stateBytes));
        device.Finish();
        return device;
    }
    static std::string DescriptionOf(int32_t id)
    {
        for (const RegisteredInputDevice& device : GetRegisteredInputDevices())
            if (device.id == id)
                return device.descriptor.c_str();
        return "";
    }

    TestXRSubsystem subsystem;
};
}

TEST_F(XRInputToISXTest, AConnectedDeviceRegistersAndSendsItsStateOnlyWhenItChanges)
{
    XRInputToISX bridge;
    TestXRDevice& device = AddDevice(kDeviceId, "S1", 12);
    ConnectXRInputDevice(&device.record);
    ASSERT_EQ(bridge.GetDevices().size(), 1u);
    const XRToISXDevice& published = *bridge.GetDevices()[0];
    ASSERT_NE(published.GetInputDeviceId(), 0);
    // The state starts at byte 24 of the event, so 12 state bytes make 24 + 12 = 36.
    EXPECT_EQ(published.GetStateEvent().size(), 36u);
    // The capabilities are JSON kept as a string inside the outer JSON, hence the escaped quotes.
    // The usage id is written as a signed number, so an id with its top bit set appears negative.
    EXPECT_EQ(DescriptionOf(published.GetInputDeviceId()),
              R"({"interface":"XRInput","type":"","product":"Wand","manufacturer":"Acme","serial":"S1","version":"",)"
              R"("capabilities":"{\"deviceName\":\"Wand\",\"manufacturer\":\"Acme\",\"serialNumber\":\"S1\",\"deviceRole\":2,)"
              R"(\"deviceId\":4294967301,\"inputFeatures\":[{\"name\":\"trigger\",\"usageHints\":[{\"content\":\"Trigger\",)"
              R"(\"id\":)" + std::to_string(int32_t(MakeXRInputFeatureUsage("Trigger").id)) +
                  R"(}],\"featureType\":3,\"customSize\":0}]}"})");

    device.SetFloat(0, 0.5f);
    UpdateXRInput(0);
    UpdateXRInput(1);
    std::vector<std::vector<uint8_t> > events = TakeQueuedInputEvents();
    ASSERT_EQ(events.size(), 1u) << "the first update sends, the unchanged second does not";
    EXPECT_EQ(GetInputEventType(events[0].data()), kInputEventState);
    EXPECT_EQ(events[0].size(), 36u);
    EXPECT_EQ(GetInputEventFormat(events[0].data()), kXRStateFormat);
    EXPECT_EQ(GetInputEventDeviceId(events[0].data()), published.GetInputDeviceId());
    EXPECT_EQ(std::vector<uint8_t>(events[0].begin() + 24, events[0].end()), device.stateBytes);

    // Byte 11 is the last of the state and lies outside the float set above, so the comparison has
    // to cover all 12 bytes to notice it.
    device.stateBytes[11] = 1;
    UpdateXRInput(0);
    events = TakeQueuedInputEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0][24 + 11], 1);

    // The command goes to the XR subsystem; a device whose subsystem is gone answers -1.
    EXPECT_EQ(SendInputDeviceCommand(published.GetInputDeviceId(), 0x41424344, nullptr, 0), 1);
    EXPECT_EQ(subsystem.lastCommand, 0x41424344u);
    // Copied because the device leaves the bridge's list on disconnect, while the removal event is
    // still compared with its id.
    const int32_t inputId = published.GetInputDeviceId();
    GetXRInputHub().subsystems[1] = nullptr;
    EXPECT_EQ(SendInputDeviceCommand(inputId, 0x41424344, nullptr, 0), -1);
    // Put back so that the rest of the test runs with the subsystem in place again.
    GetXRInputHub().subsystems[1] = &subsystem;

    DisconnectXRInputDevice(&device.record);
    EXPECT_TRUE(bridge.GetDevices().empty());
    events = TakeQueuedInputEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(GetInputEventType(events[0].data()), kInputEventDeviceRemoved);
    EXPECT_EQ(GetInputEventDeviceId(events[0].data()), inputId);
}

TEST_F(XRInputToISXTest, LargeStatesGoOutInPiecesAndStatesTooLargeForAnEventAreNotPublished)
{
    XRInputToISX bridge;
    TestXRDevice& large = AddDevice(kDeviceId, "L", 1100);
    ConnectXRInputDevice(&large.record);
    UpdateXRInput(0);
    const std::vector<std::vector<uint8_t> > events = TakeQueuedInputEvents();
    // 1100 state bytes are cut into 996 and 104. With 28 bytes in front of each piece, the events
    // are 1024 and 132 bytes long.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(GetInputEventType(events[0].data()), kInputEventDelta);
    EXPECT_EQ(events[0].size(), 996u + 28u);
    EXPECT_EQ(events[1].size(), 104u + 28u);

    LogCapture log;
    // 24 + 65512 = 65536, one more than a 16-bit size can hold, so this is the smallest state that
    // has to be refused.
    TestXRDevice& huge = AddDevice((uint64_t(1) << 32) | 6, "H", 65512);
    ConnectXRInputDevice(&huge.record);
    UpdateXRInput(0);
    EXPECT_EQ(log.Entries().size(), 1u);
    // The large device is still connected, but its state has not changed since its pieces went
    // out, so it adds nothing here either.
    EXPECT_TRUE(TakeQueuedInputEvents().empty()) << "no event with a truncated size";
    DisconnectXRInputDevice(&huge.record);
    DisconnectXRInputDevice(&large.record);
}

TEST_F(XRInputToISXTest, OneBridgeDevicePerIdAndSerialAndAnEmptyFeatureList)
{
    TestXRDevice& first = AddDevice(kDeviceId, "A", 0);
    TestXRDevice& sameIdOtherSerial = AddDevice(kDeviceId, "B", 0);
    ConnectXRInputDevice(&first.record);
    XRInputToISX bridge;
    ASSERT_EQ(bridge.GetDevices().size(), 1u) << "caught up with the device already connected";
    bridge.OnDeviceConnected(&first.record);
    EXPECT_EQ(bridge.GetDevices().size(), 1u) << "the same device twice gives one";
    // Handed to the bridge directly, without the hub, because both records carry the same id. The
    // differing serial is enough for a second entry.
    bridge.OnDeviceConnected(&sameIdOtherSerial.record);
    EXPECT_EQ(bridge.GetDevices().size(), 2u);
    core::string capabilities;
    WriteXRDeviceCapabilities(first.record, capabilities);
    // A device without features still writes the list, as an empty array.
    EXPECT_EQ(std::string(capabilities.c_str()),
              R"({"deviceName":"Wand","manufacturer":"Acme","serialNumber":"A","deviceRole":2,"deviceId":4294967301,"inputFeatures":[]})");
    // This device was never connected through the hub, so its removal goes straight to the bridge
    // too.
    bridge.OnDeviceDisconnected(&sameIdOtherSerial.record);
    DisconnectXRInputDevice(&first.record);
    EXPECT_TRUE(bridge.GetDevices().empty());
}

/*
 * Exercises the hub that tracks connected XR devices, from usage ids and feature reads up to the
 * engine's own subsystem. A 64-bit device id carries the subsystem's slot in its high half and the
 * device number in its low half, and lookups and commands are routed by that split. Connections
 * and updates pass through the hub to its listeners, which the tests observe as a log of strings.
 * The hub is shared, so a test that connects devices or changes its flag undoes that before it
 * ends.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include <xxhash.h>
#include "Runtime/XR/XRInputHub.h"
#include "Runtime/XR/Tests/XRTestDevices.h"

// Positions in the name table matter, not just its contents. AxisId1 at 76 and AxisId28 at 103 lie
// 27 apart, as their numbers do, so a name added or dropped between them fails here.
TEST(XRInputUsages, CommonNamesAndIdsFollowTheirFixedOrderAndSeed)
{
    EXPECT_STREQ(XRCommonUsageNames[0], "None");
    EXPECT_STREQ(XRCommonUsageNames[3], "DevicePosition");
    EXPECT_STREQ(XRCommonUsageNames[32], "CameraAngularAcceleration");
    EXPECT_STREQ(XRCommonUsageNames[46], "PrimaryButton");
    EXPECT_STREQ(XRCommonUsageNames[56], "ButtonId0");
    EXPECT_STREQ(XRCommonUsageNames[76], "AxisId1");
    EXPECT_STREQ(XRCommonUsageNames[103], "AxisId28");
    const XRInputFeatureUsage usage = MakeXRInputFeatureUsage("Trigger");
    // The hash covers the seven letters without the terminating zero. The check after it shows
    // that the seed takes part in the id.
    EXPECT_EQ(usage.id, XXH32("Trigger", 7, 0x8F37154Bu));
    EXPECT_NE(usage.id, XXH32("Trigger", 7, 0));
}

TEST(XRInputFeatures, LookupByUsageAndReadsThatCheckTypeOffsetAndState)
{
    TestXRDevice device(7, 1);
    device.AddFeature("a", kXRInputFeatureAxis1D, {"Grip"}, 4);
    device.AddFeature("b", kXRInputFeatureBinary, {"MenuButton"}, 1);
    device.AddFeature("c", kXRInputFeatureBinary, {"Trigger", "PrimaryButton"}, 1);
    device.AddFeature("d", kXRInputFeatureAxis2D, {"Primary2DAxis"}, 8);
    device.AddFeature("e", kXRInputFeatureAxis1D, {}, 4);
    device.AddFeature("f", kXRInputFeatureAxis1D, {"Trigger"}, 4);
    device.Finish();
    device.SetFloat(0, 0.25f);
    // The byte is 3 rather than 1, so the bool read below has to accept more than the exact value
    // 1 as on.
    device.SetByte(2, 3);
    device.SetFloat(3, -0.5f, 0.75f);

    // Lookup compares usages alone: feature 2 is binary and still wins over the axis at 5, so
    // finding an index says nothing about which read will accept it.
    EXPECT_EQ(FindXRInputFeatureByUsage(device.record, MakeXRInputFeatureUsage("Trigger")), 2) << "the first of features 2 and 5";
    EXPECT_EQ(FindXRInputFeatureByUsage(device.record, MakeXRInputFeatureUsage("Thumbrest")), -1);
    EXPECT_EQ(GetXRInputFeatureType(device.record, 3), kXRInputFeatureAxis2D);
    EXPECT_EQ(GetXRInputFeatureType(device.record, 6), -1);
    EXPECT_EQ(GetXRInputFeatureType(device.record, -1), -1);

    bool on = false;
    // 9 occurs nowhere in the device state, so an output still holding it was not written.
    float value = 9.0f, x = 9.0f, y = 9.0f;
    EXPECT_TRUE(ReadXRInputFeatureBool(device.record, 2, &on));
    EXPECT_TRUE(on);
    EXPECT_TRUE(ReadXRInputFeatureAxis1D(device.record, 0, &value));
    EXPECT_EQ(value, 0.25f);
    EXPECT_TRUE(ReadXRInputFeatureAxis2D(device.record, 3, &x, &y));
    EXPECT_EQ(x, -0.5f);
    EXPECT_EQ(y, 0.75f);

    // Reads that fail leave the output as it was.
    struct Refused
    {
        const char* name;
        int32_t index;
    };
    value = 9.0f;
    for (const Refused& r : {Refused{"an on/off feature", 1}, Refused{"out of range", 6}, Refused{"negative", -1}})
    {
        EXPECT_FALSE(ReadXRInputFeatureAxis1D(device.record, r.index, &value)) << r.name;
        EXPECT_EQ(value, 9.0f) << r.name;
    }
    // An offset whose value would end past the state bytes is refused.
    device.offsets[5] = uint32_t(device.stateBytes.size()) - 2;
    // Feature 5 is a four-byte float that now starts two bytes before the end. Its index and type
    // are still right, so the refusal can only come from the bounds check.
    EXPECT_FALSE(ReadXRInputFeatureAxis1D(device.record, 5, &value));
    EXPECT_EQ(value, 9.0f);
    // Fewer offsets than features: the feature without one cannot be read.
    device.record.featureOffsetCount = 2;
    // This same read succeeded above. With two offsets left, only features 0 and 1 have one.
    EXPECT_FALSE(ReadXRInputFeatureBool(device.record, 2, &on));
}

namespace
{
// Records what the hub tells it.
class RecordingListener : public IXRInputSubsystemListener
{
public:
    // The catch-up call belongs in this constructor: during a base class constructor, virtual
    // calls would not reach these overrides, and the log would not exist yet.
    RecordingListener() { CatchUpWithConnectedDevices(); }
    void OnDeviceConnected(XRInputDevice* device) override { log.push_back("connected " + std::to_string(device->deviceId)); }
    void OnDeviceDisconnected(XRInputDevice* device) override { log.push_back("disconnected " + std::to_string(device->deviceId)); }
    void OnUpdate(int32_t kind) override { log.push_back("update " + std::to_string(kind)); }
    std::vector<std::string> log;
};

// Puts 1 in the high half of an id. With device number 5 the whole id is 4294967296 + 5 =
// 4294967301, the number seen in the logs.
constexpr uint64_t kHighOne = uint64_t(1) << 32;
}

TEST_F(XRInputHubTest, ConnectionsNotifyOnceAndListenersCatchUp)
{
    TestXRSubsystem subsystem;
    Place(1, &subsystem);
    TestXRDevice& first = subsystem.Add(kHighOne | 5, 2);
    TestXRDevice& second = subsystem.Add(kHighOne | 6, 3);
    RecordingListener early;
    ConnectXRInputDevice(&first.record);
    ConnectXRInputDevice(&first.record);
    ConnectXRInputDevice(&second.record);
    // Three connect calls give two entries, because connecting a device that is already connected
    // notifies nobody.
    EXPECT_EQ(early.log, (std::vector<std::string>{"connected 4294967301", "connected 4294967302"}));

    RecordingListener late;
    EXPECT_EQ(late.log, early.log) << "a listener created afterwards hears of both from its constructor";

    early.log.clear();
    DisconnectXRInputDevice(&first.record);
    DisconnectXRInputDevice(&first.record);
    EXPECT_EQ(early.log, (std::vector<std::string>{"disconnected 4294967301"}));
    EXPECT_EQ(GetXRInputHub().connectedDevices.size(), 1u);

    early.log.clear();
    UpdateXRInput(1);
    EXPECT_EQ(subsystem.updates, (std::vector<int32_t>{1}));
    EXPECT_EQ(early.log, (std::vector<std::string>{"update 1"}));
    DisconnectXRInputDevice(&second.record);
}

TEST_F(XRInputHubTest, DeviceIdsRouteByTheirHighHalfToTheSubsystem)
{
    TestXRSubsystem subsystem;
    Place(1, &subsystem);
    TestXRDevice& device = subsystem.Add(kHighOne | 5, 2);
    EXPECT_EQ(GetXRInputDevice(kHighOne | 5), &device.record);
    // The subsystem is asked with the whole id, high half included, not with the bare device
    // number.
    EXPECT_EQ(subsystem.lastFound, kHighOne | 5);
    // Slot 1 is found here, but it holds no device 4, so the null comes from the subsystem and not
    // from the routing.
    EXPECT_EQ(GetXRInputDevice(kHighOne | 4), nullptr);
    EXPECT_EQ(GetXRInputDevice(5), nullptr) << "subsystem 0 is a null entry";
    EXPECT_EQ(GetXRInputDevice((uint64_t(9) << 32) | 5), nullptr) << "index out of range";
    EXPECT_TRUE(SendXRDeviceCommand(0x1234, kHighOne | 5, nullptr, 0));
    EXPECT_EQ(subsystem.lastCommand, 0x1234u);
    EXPECT_FALSE(SendXRDeviceCommand(0x1234, uint64_t(9) << 32, nullptr, 0));
}

TEST_F(XRInputHubTest, TheEngineSubsystemAnswersLevelAndStopCommands)
{
    VRInputSubsystem subsystem;
    std::map<uint32_t, dynamic_array<XROutputChannel> > channels;
    channels[5].push_back(XROutputChannel{0.5f, 0});
    // Indexing the map creates an entry with an empty channel array, which is what the "no
    // channels" case needs. Device 7 gets no entry at all.
    channels[6];
    struct Case
    {
        const char* name;
        float level;
        int32_t size;
        uint32_t deviceNumber;
        bool answer;
        float stored;
    };
    // The cases run in order on one channel: 1.5 is clamped to 1, -0.2 to 0, and 0.3 is stored as
    // it is. The last three must leave that 0.3 alone, so moving a case changes what the later
    // ones expect.
    const std::vector<Case> cases = {
        {"above one", 1.5f, 4, 5, true, 1.0f},
        {"below zero", -0.2f, 4, 5, true, 0.0f},
        {"in range", 0.3f, 4, 5, true, 0.3f},
        {"size 8", 0.7f, 8, 5, false, 0.3f},
        {"unknown device", 0.9f, 4, 7, true, 0.3f},
        {"no channels", 0.9f, 4, 6, true, 0.3f},
    };
    float buffer[2] = {0, 0};
    EXPECT_FALSE(subsystem.HandleDeviceCommand(kXRCommandSetLevel, 5, buffer, 4)) << "no channel map";
    subsystem.outputChannels = &channels;
    for (const Case& c : cases)
    {
        buffer[0] = c.level;
        EXPECT_EQ(subsystem.HandleDeviceCommand(kXRCommandSetLevel, kHighOne | c.deviceNumber, buffer, c.size), c.answer) << c.name;
        EXPECT_EQ(channels[5][0].level, c.stored) << c.name;
    }
    EXPECT_TRUE(subsystem.HandleDeviceCommand(kXRCommandStopAll, 5, nullptr, 0)) << "without a provider table";
    // Static because a lambda turned into a plain function pointer cannot capture locals. It
    // outlives the test body, hence the clear before use.
    static std::vector<std::pair<int32_t, uint64_t> > s_Calls;
    s_Calls.clear();
    XRInputProviderFunctions provider = {};
    provider.deviceControl = [](int32_t request, uint64_t id) { s_Calls.emplace_back(request, id); };
    subsystem.provider = &provider;
    EXPECT_TRUE(subsystem.HandleDeviceCommand(kXRCommandStopAll, kHighOne | 5, nullptr, 0));
    EXPECT_EQ(s_Calls, (std::vector<std::pair<int32_t, uint64_t> >{{15, kHighOne | 5}}));
    EXPECT_FALSE(subsystem.HandleDeviceCommand(0x41424344, 5, buffer, 4));
    // The subsystem was declared first and is destroyed last, so both pointers are cleared before
    // the map and the provider table they refer to go away.
    subsystem.outputChannels = nullptr;
    subsystem.provider = nullptr;
}

TEST_F(XRInputHubTest, TheEngineSubsystemFollowsTheHubsEnabledFlag)
{
    VRInputSubsystem subsystem;
    Place(0, &subsystem);
    VRInputSubsystem::DeviceEntry* entry = ZELKO_NEW(VRInputSubsystem::DeviceEntry, kMemVR)();
    entry->deviceNumber = 3;
    entry->device.deviceId = 3;
    subsystem.devices.push_back(entry);
    RecordingListener listener;
    UpdateXRInput(0);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"update 0"})) << "no change, no connection";
    GetXRInputHub().enabled = false;
    // An update connects devices when this remembered value differs from the hub's flag. False
    // here against true in the hub makes the next update see a switch to enabled.
    subsystem.hubEnabledSeen = false;
    GetXRInputHub().enabled = true;
    listener.log.clear();
    UpdateXRInput(0);
    // The connection is logged ahead of the update, so listeners already know the device when
    // their update call arrives.
    EXPECT_EQ(listener.log, (std::vector<std::string>{"connected 3", "update 0"}));
    EXPECT_EQ(subsystem.TryGetDevice(3), &entry->device);
    GetXRInputHub().enabled = false;
    listener.log.clear();
    UpdateXRInput(0);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"disconnected 3", "update 0"}));
    GetXRInputHub().enabled = true;
}

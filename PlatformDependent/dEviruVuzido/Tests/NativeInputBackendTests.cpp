// The native input path: the input buffer, the backend's touchscreen, sensor and controller
// devices.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/Shell/ShellGameControllers.h"
#include "Platform/Shell/ShellMotion.h"
#include "PlatformDependent/dEviruVuzido/GameControllers.h"
#include "PlatformDependent/dEviruVuzido/NativeInputBackend.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ScriptedTouches.h"
#include "Runtime/Input/NativeInputBuffer.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// Reads a T at a byte offset from the start of the event. It copies the bytes because the offset
// need not suit T's alignment. The range is not checked, so offset + sizeof(T) must lie within the
// event.
template<class T>
T At(const std::vector<uint8_t>& event, size_t offset)
{
    T value;
    memcpy(&value, event.data() + offset, sizeof(T));
    return value;
}

// The type is tested first, so the format is asked of state events only; others, such as device
// removals, are passed over.
std::vector<std::vector<uint8_t> > EventsOfFormat(const std::vector<std::vector<uint8_t> >& events, uint32_t format)
{
    std::vector<std::vector<uint8_t> > matching;
    for (const std::vector<uint8_t>& event : events)
        if (GetInputEventType(event.data()) == kInputEventState && GetInputEventFormat(event.data()) == format)
            matching.push_back(event);
    return matching;
}

// The newest device registered with that type (the touchscreen of an earlier backend stays
// registered); its id, 0 when none is.
int DeviceIdOfType(const char* type, std::string* descriptor = nullptr)
{
    // The quotes belong to the search text, so the whole type value has to match and not just a
    // part of it.
    const std::string needle = std::string("\"type\":\"") + type + "\"";
    int id = 0;
    for (const RegisteredInputDevice& device : GetRegisteredInputDevices())
        if (strstr(device.descriptor.c_str(), needle.c_str()) != nullptr)
        {
            // The loop does not stop at a match: a later device overwrites an earlier one, which
            // is how the newest wins.
            id = device.id;
            if (descriptor != nullptr)
                *descriptor = device.descriptor.c_str();
        }
    return id;
}

// Gives an empty string when no such device is registered, which the tests use to check that a
// device is absent.
std::string DescriptorOfType(const char* type)
{
    std::string descriptor;
    DeviceIdOfType(type, &descriptor);
    return descriptor;
}

// The player setting on, the accelerometer there, and the backend up through the input
// bring-up; all of it taken down afterwards.
class NativeBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellGameControllers::Get().Reset();
        ShellMotionSource::Get().Reset();
        ShellMotionSource::Get().SetAvailable(true);
        // The setting has to be on before InitPlatformInput, which brings the backend up under it.
        settings->enableNativePlatformBackendsForNewInputSystem = true;
        // Takes down whatever backend is still up, so that the bring-up below makes a new one that
        // sees the reset shell sources.
        ShutdownPlatformInput();
        // Capturing begins before the bring-up so that its log line can be counted into started.
        LogCapture log;
        InitPlatformInput();
        started = log.CountLines("New input system (experimental) initialized");
        // A fatal failure in SetUp keeps the test body from running, and the bodies dereference
        // the backend without a check.
        ASSERT_NE(GetNativeInputBackend(), nullptr);
        // Discards what the bring-up queued, so that a test finds only the events it causes.
        TakeQueuedInputEvents();
    }
    // The backend goes down while its shell sources still hold their state. The queue outlives it,
    // so events left there are thrown away as well.
    void TearDown() override
    {
        ShutdownPlatformInput();
        TakeQueuedInputEvents();
        ShellGameControllers::Get().Reset();
        ShellMotionSource::Get().Reset();
    }

    ManagerScope<PlayerSettings> settings{kPlayerSettingsSlot};
    // Sizes of powers of two map whole points to whole pixels exactly.
    ScriptedTouches touches{256, 256};
    // Number of bring-up lines logged during SetUp; 1 means the input system came up exactly once.
    int started = 0;
};

TEST_F(NativeBackendTest, BringUpRegistersTheTouchscreenAndTheAvailableSensorsWithTheirDescriptors)
{
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(IsInputEventBufferRunning());
    EXPECT_EQ(DescriptorOfType("Touchscreen"),
              R"({"interface":"iOS","type":"Touchscreen","product":"","manufacturer":"","serial":"","version":""})");
    EXPECT_EQ(DescriptorOfType("Accelerometer"),
              R"({"interface":"iOS","type":"Accelerometer","product":"","manufacturer":"","serial":"","version":""})");
    EXPECT_EQ(DescriptorOfType("Gyroscope"), "") << "no gyroscope, no gyroscope device";
    // Device motion is worked out from the accelerometer, so it comes with it.
    EXPECT_EQ(DescriptorOfType("Gravity"), R"({"interface":"iOS","type":"Gravity","product":"","manufacturer":"","serial":"","version":""})");
    EXPECT_NE(DescriptorOfType("Attitude"), "");
    EXPECT_NE(DescriptorOfType("LinearAcceleration"), "");
    // Matches because the newest touchscreen is looked up; one left over from an earlier backend
    // has another id.
    EXPECT_EQ(GetNativeInputBackend()->touchscreenDeviceId, DeviceIdOfType("Touchscreen"));

    // TearDown shuts down once more after this, so a shutdown with no backend up has to be
    // harmless.
    ShutdownPlatformInput();
    EXPECT_FALSE(IsInputEventBufferRunning());
    EXPECT_EQ(DescriptorOfType("Accelerometer"), "") << "the sensor device is removed at shutdown";
    EXPECT_EQ(GetNativeInputBackend(), nullptr);
}

TEST_F(NativeBackendTest, TouchesBecomeTouchEventsWithOneIdFromBeganToEnded)
{
    touches.Change(1, kShellTouchBegan, 30, 20, 0, 1.0);
    touches.Change(1, kShellTouchMoved, 31, 20, 0, 1.1);
    touches.Change(1, kShellTouchStationary, 31, 20, 0, 1.2);
    touches.Change(1, kShellTouchEnded, 32, 21, 0, 1.3);
    touches.Change(2, kShellTouchBegan, 5, 5, 0, 1.4);
    const auto events = EventsOfFormat(TakeQueuedInputEvents(), kTouchStateFormat);
    ASSERT_EQ(events.size(), 5u);
    // Began is 1, moved is 2 and ended is 3. A stationary touch is sent as 2 as well, so the
    // second and third events share a phase.
    const uint8_t phases[] = {1, 2, 2, 3, 1};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(GetInputEventSize(events[i].data()), kTouchStateSize);
        EXPECT_EQ(GetInputEventDeviceId(events[i].data()), GetNativeInputBackend()->touchscreenDeviceId);
        // Offsets count from the start of the event: the touch id is at 24, x at 28, y at 32 and
        // the phase at 56.
        EXPECT_EQ(events[i][56], phases[i]) << i;
        // The first four events belong to one touch and share id 1; the second touch takes the
        // next id, 2.
        EXPECT_EQ(At<int32_t>(events[i], 24), i < 4 ? 1 : 2) << i;
        EXPECT_EQ(At<float>(events[i], 44), 1.0f);
    }
    EXPECT_FLOAT_EQ(At<float>(events[3], 28), 32.0f);
    EXPECT_FLOAT_EQ(At<float>(events[3], 32), 21.0f) << "screen pixels, origin bottom-left";
    EXPECT_EQ(GetInputEventTime(events[3].data()), 1.3);
    EXPECT_LT(GetInputEventId(events[0].data()), GetInputEventId(events[1].data()));
    // The legacy table saw the same touches.
    touches.Commit();
    // Touch 1 has ended, yet it still counts in the input frame that saw its end, next to touch 2.
    EXPECT_EQ(GetTouchCount(), 2u);
}

TEST_F(NativeBackendTest, UnseenMovesAllocateAndUnknownOrUnallocatedTouchesAreRefused)
{
    LogCapture log;
    // Touch 5 never began, so the move gives it an id and is sent as phase 1 instead of 2.
    touches.Change(5, kShellTouchMoved, 1, 1);
    auto events = EventsOfFormat(TakeQueuedInputEvents(), kTouchStateFormat);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0][56], 1) << "a first sight is a begin";

    // Passed straight to the backend, which has given this touch no id. Ending it therefore has
    // nothing to release and is refused with a log line.
    const ShellTouchRef stray = std::make_shared<ShellTouch>();
    stray->view = &GetShellMainView();
    stray->phase = kShellTouchEnded;
    HandleNativeTouches(*GetNativeInputBackend(), {stray}, {stray});
    // Not one of the known phases, so it is logged with its number and queues no event.
    stray->phase = 7;
    HandleNativeTouches(*GetNativeInputBackend(), {stray}, {stray});
    EXPECT_TRUE(EventsOfFormat(TakeQueuedInputEvents(), kTouchStateFormat).empty());
    EXPECT_EQ(log.Text(), "Touch was already deallocated\nUnknown touch event: 7\n");

    int32_t id = 0;
    stray->phase = kShellTouchBegan;
    // Ids are kept by the touch's address: the first call succeeds because the refused end left no
    // entry behind, and the second is refused because the entry now exists.
    EXPECT_TRUE(AllocateTouchId(*GetNativeInputBackend(), stray.get(), id));
    EXPECT_FALSE(AllocateTouchId(*GetNativeInputBackend(), stray.get(), id));
    EXPECT_EQ(CountOccurrences(log.Text(), "Touch was already allocated"), 1);
}

TEST(NativeTouchIds, TheCounterRunsThroughEveryValueAndSkipsZero)
{
    // A bare backend without the bring-up: the id functions need only its counter and table, and
    // the addresses of the touches serve as keys.
    NativeInputBackend backend;
    ShellTouch touches[4];
    int32_t id = 0;
    ASSERT_TRUE(AllocateTouchId(backend, &touches[0], id));
    EXPECT_EQ(id, 1);
    // The counter steps before its value is used, so INT_MAX wraps to INT_MIN here. Below, -1
    // steps to 0, which is skipped, and the touch gets 1.
    backend.nextTouchId = INT_MAX;
    ASSERT_TRUE(AllocateTouchId(backend, &touches[1], id));
    EXPECT_EQ(id, INT_MIN);
    backend.nextTouchId = -1;
    ASSERT_TRUE(AllocateTouchId(backend, &touches[2], id));
    EXPECT_EQ(id, 1) << "0 is never handed out";
    ASSERT_TRUE(ReleaseTouchId(backend, &touches[1], id));
    EXPECT_EQ(id, INT_MIN);
    LogCapture log;
    // The release above removed the entry, so a second one fails and sets the id to 0, the value
    // that no touch is given.
    EXPECT_FALSE(ReleaseTouchId(backend, &touches[1], id));
    EXPECT_EQ(id, 0);
}

TEST_F(NativeBackendTest, SensorCommandsStartStopQueryAndSetTheInterval)
{
    const int accelerometer = DeviceIdOfType("Accelerometer");
    ASSERT_NE(accelerometer, 0);
    const ShellMotionManager& manager = *GetNativeInputBackend()->motionManager;
    // Starts at neither 0 nor 1, so the 0 checked below must have been written by the command.
    uint8_t active = 9;
    EXPECT_EQ(SendInputDeviceCommand(accelerometer, kCommandQueryEnabled, &active, 1), 1);
    EXPECT_EQ(active, 0) << "before ENBL";
    // Commands answer 1 when done and -1 when refused. The query writes a single byte and refuses
    // a size of 4 as well as a null buffer.
    EXPECT_EQ(SendInputDeviceCommand(accelerometer, kCommandQueryEnabled, &active, 4), -1);
    EXPECT_EQ(SendInputDeviceCommand(accelerometer, kCommandQueryEnabled, nullptr, 1), -1);

    float frequency = 50.0f;
    EXPECT_EQ(SendInputDeviceCommand(accelerometer, kCommandSetSamplingFrequency, &frequency, 4), 1);
    // The interval is the reciprocal of the frequency: 1 / 50 = 0.02 seconds.
    EXPECT_DOUBLE_EQ(manager.GetAccelerometerUpdateInterval(), 0.02);
    EXPECT_EQ(SendInputDeviceCommand(accelerometer, kCommandSetSamplingFrequency, &frequency, 2), -1);
    EXPECT_EQ(SendInputDeviceCommand(accelerometer, kCommandSetSamplingFrequency, nullptr, 4), -1);
    // Zero, negative, NaN and infinite frequencies give no usable interval. They are turned down
    // before anything is stored, so the 0.02 set above stays.
    for (float refused : {0.0f, -5.0f, NAN, INFINITY})
    {
        EXPECT_EQ(SendInputDeviceCommand(accelerometer, kCommandSetSamplingFrequency, &refused, 4), -1) << refused;
        EXPECT_DOUBLE_EQ(manager.GetAccelerometerUpdateInterval(), 0.02) << "unchanged";
    }
    EXPECT_EQ(SendInputDeviceCommand(accelerometer, InputFourCC("XXXX"), nullptr, 0), -1);

    ShellMotionSource::Get().SetTilt(0.25, -0.5, -0.75);
    // A tick while the device is disabled queues nothing, and its sample is not delivered later
    // either: after enabling, the only event is the one stamped 3.5.
    ShellMotionSource::Get().Tick(3.0);
    EXPECT_TRUE(EventsOfFormat(TakeQueuedInputEvents(), kAccelerometerStateFormat).empty()) << "nothing before ENBL";
    EXPECT_EQ(SendInputDeviceCommand(accelerometer, kCommandEnable, nullptr, 0), 1);
    EXPECT_EQ(SendInputDeviceCommand(accelerometer, kCommandQueryEnabled, &active, 1), 1);
    EXPECT_EQ(active, 1);
    ShellMotionSource::Get().Tick(3.5);
    auto events = EventsOfFormat(TakeQueuedInputEvents(), kAccelerometerStateFormat);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(GetInputEventSize(events[0].data()), kVectorStateSize);
    EXPECT_EQ(GetInputEventDeviceId(events[0].data()), accelerometer);
    EXPECT_EQ(GetInputEventTime(events[0].data()), 3.5);
    // The three floats from offset 24 are x, y and z, four bytes apart.
    EXPECT_EQ(At<float>(events[0], 24), 0.25f);
    EXPECT_EQ(At<float>(events[0], 28), -0.5f) << "the device's own axes, not rotated";
    EXPECT_EQ(At<float>(events[0], 32), -0.75f);
    EXPECT_EQ(SendInputDeviceCommand(accelerometer, kCommandDisable, nullptr, 0), 1);
    ShellMotionSource::Get().Tick(4.0);
    EXPECT_TRUE(EventsOfFormat(TakeQueuedInputEvents(), kAccelerometerStateFormat).empty()) << "nothing after DSBL";
}

TEST_F(NativeBackendTest, AGyroscopeConnectedAtBringUpIsADeviceThatQueuesItsRotationRateOnceEnabled)
{
    // SetUp has already brought the backend up without a gyroscope. Sensor devices are registered
    // during the bring-up, so it has to go down and come up again once one is connected.
    ShutdownPlatformInput();
    ShellMotionSource::Get().SetGyroAvailable(true);
    {
        // Holds the bring-up's log lines within this block; unlike SetUp, the test does not count
        // them.
        LogCapture log;
        InitPlatformInput();
    }
    TakeQueuedInputEvents();
    const int gyroscope = DeviceIdOfType("Gyroscope");
    ASSERT_NE(gyroscope, 0);
    EXPECT_EQ(DescriptorOfType("Gyroscope"),
              R"({"interface":"iOS","type":"Gyroscope","product":"","manufacturer":"","serial":"","version":""})");

    // These values are exact in binary, so the float copies in the event can be compared without a
    // tolerance.
    ShellMotionSource::Get().SetWindowRotationRate(0.5, -1.25, 2.0);
    ShellMotionSource::Get().Tick(1.0);
    EXPECT_TRUE(EventsOfFormat(TakeQueuedInputEvents(), kGyroscopeStateFormat).empty()) << "nothing before ENBL";
    EXPECT_EQ(SendInputDeviceCommand(gyroscope, kCommandEnable, nullptr, 0), 1);
    uint8_t active = 0;
    EXPECT_EQ(SendInputDeviceCommand(gyroscope, kCommandQueryEnabled, &active, 1), 1);
    EXPECT_EQ(active, 1);
    float frequency = 100.0f;
    EXPECT_EQ(SendInputDeviceCommand(gyroscope, kCommandSetSamplingFrequency, &frequency, 4), 1);
    // Read back through the manager to show that the command reached the gyroscope's own interval:
    // 1 / 100 = 0.01.
    EXPECT_DOUBLE_EQ(GetNativeInputBackend()->motionManager->GetGyroUpdateInterval(), 0.01);
    ShellMotionSource::Get().Tick(1.5);
    auto events = EventsOfFormat(TakeQueuedInputEvents(), kGyroscopeStateFormat);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(GetInputEventSize(events[0].data()), kVectorStateSize);
    EXPECT_EQ(GetInputEventDeviceId(events[0].data()), gyroscope);
    EXPECT_EQ(GetInputEventTime(events[0].data()), 1.5);
    EXPECT_EQ(At<float>(events[0], 24), 0.5f);
    EXPECT_EQ(At<float>(events[0], 28), -1.25f);
    EXPECT_EQ(At<float>(events[0], 32), 2.0f);
    EXPECT_EQ(SendInputDeviceCommand(gyroscope, kCommandDisable, nullptr, 0), 1);
    ShellMotionSource::Get().Tick(2.0);
    EXPECT_TRUE(EventsOfFormat(TakeQueuedInputEvents(), kGyroscopeStateFormat).empty()) << "nothing after DSBL";
}

TEST_F(NativeBackendTest, ControllersRegisterOnConnectQueueTheirStateAndGoOnDisconnect)
{
    ShellGameControllers& pads = ShellGameControllers::Get();
    pads.Connect(1, "Acme Pad", false);
    const int device = DeviceIdOfType("iOSGameController");
    ASSERT_NE(device, 0);
    EXPECT_EQ(DescriptorOfType("iOSGameController"), R"({"interface":"iOS","type":"iOSGameController","product":"Acme Pad",)"
                                                     R"("manufacturer":"","serial":"","version":"","capabilities":"{\"controllerType\":1}"})");
    pads.Connect(2, "", false);
    // The lookup gives the newest device of the type, so the id changes once the second controller
    // is registered.
    EXPECT_NE(DeviceIdOfType("iOSGameController"), device) << "a device of its own";
    // The second controller connected with an empty name and is listed as Unknown, so it is found
    // by that product text.
    int unnamed = 0;
    for (const RegisteredInputDevice& registered : GetRegisteredInputDevices())
        if (strstr(registered.descriptor.c_str(), R"("product":"Unknown")") != nullptr)
            unnamed = registered.id;
    EXPECT_NE(unnamed, 0);
    // Drops whatever the two connects queued, leaving the three state changes below to be counted
    // alone.
    TakeQueuedInputEvents();

    pads.SetButton(1, "a", true, 0.5f);
    pads.SetStick(1, 0, 0.0f, 1.0f);
    pads.SetButton(1, "up", true, 1.0f);
    const auto events = EventsOfFormat(TakeQueuedInputEvents(), kControllerStateFormat);
    // Each change queues the controller's whole state, so three changes make three events and the
    // last one holds all of them together.
    ASSERT_EQ(events.size(), 3u);
    const std::vector<uint8_t>& last = events.back();
    EXPECT_EQ(GetInputEventSize(last.data()), kControllerStateSize);
    EXPECT_EQ(GetInputEventDeviceId(last.data()), device);
    // Up is bit 0 and A is bit 12, which gives 4096 + 1 = 4097.
    EXPECT_EQ(At<uint32_t>(last, 24), (1u << 12) | 1u) << "A and up";
    // The button values are floats from offset 28, indexed by the same number as the bit: A at 28
    // + 48 = 76 holds its pressure of 0.5.
    EXPECT_EQ(At<float>(last, 28 + 4 * 12), 0.5f);
    // The stick axes start at 84 with x, so y of the first stick is at 88.
    EXPECT_EQ(At<float>(last, 84 + 4 * 1), 1.0f) << "thumbstick up is +1 here";

    pads.Disconnect(1);
    for (const RegisteredInputDevice& registered : GetRegisteredInputDevices())
        EXPECT_NE(registered.id, device) << registered.descriptor.c_str();
    // Leaving the list is not enough: the removal must also be queued as an event that carries the
    // same device id.
    bool removed = false;
    for (const std::vector<uint8_t>& event : TakeQueuedInputEvents())
        removed = removed || (GetInputEventType(event.data()) == kInputEventDeviceRemoved && GetInputEventDeviceId(event.data()) == device);
    EXPECT_TRUE(removed);

    LogCapture log;
    // A format the backend does not know is only logged, with its four-character code written as a
    // signed decimal number.
    AddDeviceState(*GetNativeInputBackend(), InputFourCC("ABCD"), 99);
    EXPECT_EQ(log.Text(), "Unknown device state: " + std::to_string(int(InputFourCC("ABCD"))) + "\n");
}
}

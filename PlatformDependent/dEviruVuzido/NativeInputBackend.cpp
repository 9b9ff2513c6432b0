/*
 * Registers the touchscreen and motion sensors as input devices and turns touches and sensor
 * samples into binary state events for the input buffer. Initialization prepares the buffer before
 * any device registers, and shutdown removes the devices before the buffer goes. Sensor devices
 * share one motion manager and are driven by commands: an enable command starts updates, and the
 * accelerometer and gyroscope then queue an event from their sample callback. Touches take another
 * path: each gets an id that lasts from its first event to its end or cancellation, kept in a map
 * by address.
 */
#include "PlatformDependent/dEviruVuzido/NativeInputBackend.h"
#include <cmath>
#include <cstring>
#include "Platform/Shell/ShellMotion.h"
#include "PlatformDependent/dEviruVuzido/GameControllers.h"
#include "PlatformDependent/dEviruVuzido/ShellHooks.h"
#include "PlatformDependent/dEviruVuzido/TouchInput.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Copies bytes instead of casting the pointer, so the offset needs no alignment. The caller must
// keep offset + sizeof(T) within the event.
template<class T>
void Put(uint8_t* event, size_t offset, T value)
{
    memcpy(event + offset, &value, sizeof(T));
}

// The three floats fill bytes 24 to 35, exactly the end of a kVectorStateSize (36 byte) event.
void PutVector(uint8_t* event, double x, double y, double z)
{
    Put<float>(event, 24, float(x));
    Put<float>(event, 28, float(y));
    Put<float>(event, 32, float(z));
}

int RegisterSensor(const char* type, InputDeviceCallbacks* callbacks)
{
    DeviceDescriptor descriptor;
    descriptor.interfaceName = "iOS";
    descriptor.type = type;
    return RegisterNativeDevice(descriptor, callbacks);
}

// The commands every sensor device answers the same way; the sensor's own start, stop and state
// come as functions of its manager.
template<class Start, class Stop, class Active, class Interval>
int64_t HandleSensorCommand(uint32_t code, void* buffer, int32_t bufferSize, Start start, Stop stop, Active active, Interval setInterval)
{
    switch (uint32_t(code))
    {
        case kCommandEnable:
            start();
            return 1;
        case kCommandDisable:
            stop();
            return 1;
        case kCommandQueryEnabled:
            // The state goes into the caller's single byte; the return value 1 only says that the
            // query was answered.
            if (buffer == nullptr || bufferSize != 1)
                return -1;
            *static_cast<uint8_t*>(buffer) = active() ? 1 : 0;
            return 1;
        case kCommandSetSamplingFrequency:
        {
            if (buffer == nullptr || bufferSize != 4)
                return -1;
            // Copied out because the buffer is untyped and may not be aligned for a float.
            float frequency;
            memcpy(&frequency, buffer, sizeof(frequency));
            // An interval of 1/0, of a negative or of a NaN frequency means nothing.
            if (!std::isfinite(frequency) || !(frequency > 0.0f))
                return -1;
            // Converts a rate to seconds between samples: 50 becomes 0.02.
            setInterval(1.0 / double(frequency));
            return 1;
        }
        default:
            return -1;
    }
}
}

void WriteDeviceDescriptor(const DeviceDescriptor& descriptor, core::string& out)
{
    // The members are filled by position, so this order must follow the fields of
    // InputDeviceDescription.
    const InputDeviceDescription description{descriptor.interfaceName, descriptor.type,   descriptor.product,     descriptor.manufacturer,
                                             descriptor.serial,        descriptor.version, descriptor.capabilities};
    WriteInputDeviceDescription(description, out);
}

int RegisterNativeDevice(const DeviceDescriptor& descriptor, InputDeviceCallbacks* callbacks)
{
    core::string json;
    WriteDeviceDescriptor(descriptor, json);
    return RegisterInputDevice(json, callbacks);
}

namespace iphone
{
namespace NewInput
{
VectorSensorDevice::VectorSensorDevice(const std::shared_ptr<ShellMotionManager>& manager, const char* type, uint32_t format)
    : m_Manager(manager)
{
    // Registration comes first because the event header carries the device id. The header is
    // prepared once, and each sample then rewrites only the time and the vector.
    m_DeviceId = RegisterSensor(type, this);
    InitInputStateEvent(m_Event, kVectorStateSize, uint16_t(m_DeviceId), format);
}

VectorSensorDevice::~VectorSensorDevice()
{
    // Runs after the derived destructor, which has already stopped its sensor, so the updates end
    // before the device id is given up.
    RemoveInputDevice(m_DeviceId);
}

AccelerometerDevice::AccelerometerDevice(const std::shared_ptr<ShellMotionManager>& manager)
    : VectorSensorDevice(manager, "Accelerometer", kAccelerometerStateFormat)
{
}

AccelerometerDevice::~AccelerometerDevice()
{
    // m_Manager belongs to the base class and is still valid here, as the base is destroyed after
    // this body.
    m_Manager->StopAccelerometerUpdates();
}

// Static because the manager takes a plain function and a context pointer; self is the device that
// ExecuteCommand passed when it started the updates.
void AccelerometerDevice::OnSample(void* self, const ShellAccelerometerData& data)
{
    AccelerometerDevice& device = *static_cast<AccelerometerDevice*>(self);
    SetInputEventTime(device.m_Event, data.timestamp);
    // The sample goes in as delivered, without the turn to the content orientation that the polled
    // path applies.
    PutVector(device.m_Event, data.x, data.y, data.z);
    QueueInputEvent(device.m_Event);
}

int64_t AccelerometerDevice::ExecuteCommand(uint32_t code, void* buffer, int32_t bufferSize)
{
    ShellMotionManager& manager = *m_Manager;
    // The lambdas capture by reference, which works because HandleSensorCommand calls them before
    // it returns. The manager, however, is handed this device for later callbacks, so the updates
    // must be stopped before the device dies.
    return HandleSensorCommand(
        code, buffer, bufferSize, [&] { manager.StartAccelerometerUpdates(&OnSample, this); }, [&] { manager.StopAccelerometerUpdates(); },
        [&] { return manager.IsAccelerometerActive(); }, [&](double seconds) { manager.SetAccelerometerUpdateInterval(seconds); });
}

GyroscopeDevice::GyroscopeDevice(const std::shared_ptr<ShellMotionManager>& manager)
    : VectorSensorDevice(manager, "Gyroscope", kGyroscopeStateFormat)
{
}

GyroscopeDevice::~GyroscopeDevice()
{
    m_Manager->StopGyroUpdates();
}

// Follows the accelerometer's pattern: self is the started device, and its prepared event is
// reused for each sample.
void GyroscopeDevice::OnSample(void* self, const ShellGyroData& data)
{
    GyroscopeDevice& device = *static_cast<GyroscopeDevice*>(self);
    SetInputEventTime(device.m_Event, data.timestamp);
    PutVector(device.m_Event, data.x, data.y, data.z);
    QueueInputEvent(device.m_Event);
}

int64_t GyroscopeDevice::ExecuteCommand(uint32_t code, void* buffer, int32_t bufferSize)
{
    ShellMotionManager& manager = *m_Manager;
    return HandleSensorCommand(
        code, buffer, bufferSize, [&] { manager.StartGyroUpdates(&OnSample, this); }, [&] { manager.StopGyroUpdates(); },
        [&] { return manager.IsGyroActive(); }, [&](double seconds) { manager.SetGyroUpdateInterval(seconds); });
}

MotionDevice::MotionDevice(const std::shared_ptr<ShellMotionManager>& manager) : m_Manager(manager)
{
    // Three devices share this one object as their callbacks, each with its own id and event. The
    // attitude event is 4 bytes longer than the others, room for a fourth float.
    m_GravityId = RegisterSensor("Gravity", this);
    m_AttitudeId = RegisterSensor("Attitude", this);
    m_LinearAccelerationId = RegisterSensor("LinearAcceleration", this);
    InitInputStateEvent(m_Gravity, kVectorStateSize, uint16_t(m_GravityId), kGravityStateFormat);
    InitInputStateEvent(m_Attitude, kAttitudeStateSize, uint16_t(m_AttitudeId), kAttitudeStateFormat);
    InitInputStateEvent(m_LinearAcceleration, kVectorStateSize, uint16_t(m_LinearAccelerationId), kLinearAccelerationStateFormat);
}

MotionDevice::~MotionDevice()
{
    RemoveInputDevice(m_GravityId);
    RemoveInputDevice(m_AttitudeId);
    RemoveInputDevice(m_LinearAccelerationId);
    m_Manager->StopDeviceMotionUpdates();
}

// A command does not tell which of the three devices it was sent to, so they share one state:
// enabling, disabling or setting the rate acts on the device motion updates as a whole.
int64_t MotionDevice::ExecuteCommand(uint32_t code, void* buffer, int32_t bufferSize)
{
    ShellMotionManager& manager = *m_Manager;
    return HandleSensorCommand(
        code, buffer, bufferSize, [&] { manager.StartDeviceMotionUpdates(); }, [&] { manager.StopDeviceMotionUpdates(); },
        [&] { return manager.IsDeviceMotionActive(); }, [&](double seconds) { manager.SetDeviceMotionUpdateInterval(seconds); });
}
}
}

bool InitNativeInputBackend(NativeInputBackend& backend)
{
    // Must come first, as the steps below register devices with the buffer.
    InitializeInputEventBuffer();
    InitGameControllerSupport(backend);
    CreateMotionDevices(backend);
    DeviceDescriptor touchscreen;
    touchscreen.interfaceName = "iOS";
    touchscreen.type = "Touchscreen";
    // Null callbacks: the touchscreen has no command handler here, its events come from
    // HandleNativeTouches.
    backend.touchscreenDeviceId = RegisterNativeDevice(touchscreen, nullptr);
    backend.nextTouchId = 0;
    return true;
}

void ShutdownNativeInputBackend(NativeInputBackend& backend)
{
    // The sensor devices remove themselves from the buffer in their destructors, so they go while
    // it still exists.
    DestroyMotionDevices(backend);
    RemoveGameControllerObservers(backend);
    ShutdownInputEventBuffer();
}

void CreateMotionDevices(NativeInputBackend& backend)
{
    backend.motionManager = std::make_shared<ShellMotionManager>();
    // A device is made only for a sensor that is present; otherwise its pointer stays null.
    if (backend.motionManager->IsAccelerometerAvailable())
        backend.accelerometer = ZELKO_NEW_ALIGNED(iphone::NewInput::AccelerometerDevice, kMemInput, 16)(backend.motionManager);
    if (backend.motionManager->IsGyroAvailable())
        backend.gyroscope = ZELKO_NEW_ALIGNED(iphone::NewInput::GyroscopeDevice, kMemInput, 16)(backend.motionManager);
    if (backend.motionManager->IsDeviceMotionAvailable())
        backend.motion = ZELKO_NEW_ALIGNED(iphone::NewInput::MotionDevice, kMemInput, 16)(backend.motionManager);
}

void DestroyMotionDevices(NativeInputBackend& backend)
{
    if (backend.accelerometer != nullptr)
        ZELKO_DELETE(backend.accelerometer, kMemInput);
    if (backend.gyroscope != nullptr)
        ZELKO_DELETE(backend.gyroscope, kMemInput);
    if (backend.motion != nullptr)
        ZELKO_DELETE(backend.motion, kMemInput);
    // Drops the backend's own reference last. Each device holds one too, so its destructor can
    // still stop the updates.
    backend.motionManager.reset();
}

bool AllocateTouchId(NativeInputBackend& backend, const ShellTouch* touch, int32_t& id)
{
    ZELKO_FAIL_IF(backend.touchIds.count(touch) != 0, false, "Touch was already allocated");
    // The counter runs through every 32-bit value, as unsigned, and never hands out 0.
    uint32_t next = uint32_t(backend.nextTouchId) + 1u;
    // Unsigned addition wraps without overflow: after id -1 (0xFFFFFFFF) the sum is 0, so the next
    // id is 1.
    if (next == 0)
        next = 1;
    id = int32_t(next);
    backend.nextTouchId = id;
    // The address is the key, so the entry must be erased when the touch ends; a later touch at
    // the same address would otherwise be refused above.
    backend.touchIds[touch] = id;
    return true;
}

bool ReleaseTouchId(NativeInputBackend& backend, const ShellTouch* touch, int32_t& id)
{
    // A touch without an entry gives id 0, which is never handed out, and an error.
    const auto found = backend.touchIds.find(touch);
    if (found == backend.touchIds.end())
    {
        id = 0;
        ErrorString("Touch was already deallocated");
        return false;
    }
    id = found->second;
    backend.touchIds.erase(found);
    return true;
}

void HandleNativeTouches(NativeInputBackend& backend, const ShellTouchSet& changed, const ShellTouchSet&)
{
    for (const ShellTouchRef& touch : changed)
    {
        if (!touch)
            continue;
        const int32_t phase = touch->phase;
        // Rejecting unknown phases here lets the last branch below treat whatever remains as ended
        // or canceled.
        if (phase < 0 || phase > kTouchCanceled)
        {
            ErrorString(Format("Unknown touch event: %d", phase).c_str());
            continue;
        }
        int32_t id = 0;
        uint8_t phaseByte;
        if (phase == kTouchBegan)
        {
            if (!AllocateTouchId(backend, touch.get(), id))
                continue;
            phaseByte = 1;
        }
        else if (phase == kTouchMoved || phase == kTouchStationary)
        {
            // A touch that moves or rests without having an id is reported as begun (1), so the
            // engine sees a start before any move. With an id, both phases are reported as 2.
            const auto found = backend.touchIds.find(touch.get());
            if (found != backend.touchIds.end())
            {
                id = found->second;
                phaseByte = 2;
            }
            else
            {
                if (!AllocateTouchId(backend, touch.get(), id))
                    continue;
                phaseByte = 1;
            }
        }
        else
        {
            // The id is copied out before its entry is erased, so the final event still carries
            // it.
            if (!ReleaseTouchId(backend, touch.get(), id))
                continue;
            phaseByte = phase == kTouchEnded ? 3 : 4;
        }
        uint8_t event[kTouchStateSize];
        InitInputStateEvent(event, kTouchStateSize, uint16_t(backend.touchscreenDeviceId), kTouchStateFormat);
        SetInputEventTime(event, touch->timestamp);
        Put<int32_t>(event, 24, id);
        float location[2], screen[2];
        touch->LocationInView(touch->view, location);
        // The location is first taken in the touch's own view, then converted, so that the event
        // holds screen coordinates.
        ViewPointToScreen(location, &GetShellMainView(), screen);
        Put<float>(event, 28, screen[0]);
        Put<float>(event, 32, screen[1]);
        // No force sensing and no stylus here: full pressure.
        Put<float>(event, 44, 1.0f);
        // The one radius known is written for both axes.
        Put<float>(event, 48, touch->majorRadius);
        Put<float>(event, 52, touch->majorRadius);
        event[56] = phaseByte;
        // Byte 59, the last of the 60, is set only where the system reports a touch type;
        // otherwise it keeps what InitInputStateEvent left.
        if (ShellSystemAtLeast9_0())
            event[59] = uint8_t(touch->type);
        QueueInputEvent(event);
    }
}

#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include "Platform/Shell/ShellTouches.h"
#include "Runtime/Input/NativeInputBuffer.h"
#include "Runtime/Utilities/CoreString.h"

class ShellMotionManager;
struct ShellAccelerometerData;
struct ShellGyroData;
struct ShellController;

// The device-oriented input path of the shell: it registers a touchscreen and turns every touch
// into a 'TOUC' state event, one device per available motion sensor (answering the buffer's
// commands and queueing sensor events once enabled), and the game-controller devices. It exists
// only when the player setting "enableNativePlatformBackendsForNewInputSystem" is set. Main thread.

constexpr uint32_t kTouchStateFormat = InputFourCC("TOUC");
constexpr uint32_t kAccelerometerStateFormat = InputFourCC("ACCL");
constexpr uint32_t kGyroscopeStateFormat = InputFourCC("GYRO");
constexpr uint32_t kGravityStateFormat = InputFourCC("GRV ");
constexpr uint32_t kAttitudeStateFormat = InputFourCC("ATTD");
constexpr uint32_t kLinearAccelerationStateFormat = InputFourCC("LACC");
constexpr uint32_t kControllerStateFormat = InputFourCC("IGC ");
constexpr uint32_t kCommandEnable = InputFourCC("ENBL");
constexpr uint32_t kCommandDisable = InputFourCC("DSBL");
constexpr uint32_t kCommandQueryEnabled = InputFourCC("QENB");
constexpr uint32_t kCommandSetSamplingFrequency = InputFourCC("SMPL");
constexpr uint16_t kTouchStateSize = 60;
constexpr uint16_t kVectorStateSize = 36;
constexpr uint16_t kAttitudeStateSize = 40;

struct DeviceDescriptor
{
    core::string interfaceName, type, product, manufacturer, serial, version;
    // Game controllers add their capabilities text; empty leaves the member out.
    core::string capabilities;
};
// One compact JSON object of the six strings in their order (and "capabilities" when set).
void WriteDeviceDescriptor(const DeviceDescriptor& descriptor, core::string& out);
// The buffer's id for the device, 0 when it refuses.
int RegisterNativeDevice(const DeviceDescriptor& descriptor, InputDeviceCallbacks* callbacks);

namespace iphone
{
namespace NewInput
{
// A sensor device: registered on construction, removed (and its sensor stopped) on destruction;
// delivers nothing until the buffer sends 'ENBL'. This one reports one vector in one state event.
class VectorSensorDevice : public InputDeviceCallbacks
{
public:
    int GetDeviceId() const { return m_DeviceId; }

protected:
    VectorSensorDevice(const std::shared_ptr<ShellMotionManager>& manager, const char* type, uint32_t format);
    ~VectorSensorDevice() override;
    std::shared_ptr<ShellMotionManager> m_Manager;
    int m_DeviceId;
    uint8_t m_Event[kVectorStateSize];
};

class AccelerometerDevice : public VectorSensorDevice
{
public:
    explicit AccelerometerDevice(const std::shared_ptr<ShellMotionManager>& manager);
    ~AccelerometerDevice() override;
    int64_t ExecuteCommand(uint32_t code, void* buffer, int32_t bufferSize) override;

private:
    static void OnSample(void* self, const ShellAccelerometerData& data);
};

class GyroscopeDevice : public VectorSensorDevice
{
public:
    explicit GyroscopeDevice(const std::shared_ptr<ShellMotionManager>& manager);
    ~GyroscopeDevice() override;
    int64_t ExecuteCommand(uint32_t code, void* buffer, int32_t bufferSize) override;

private:
    static void OnSample(void* self, const ShellGyroData& data);
};

class MotionDevice : public InputDeviceCallbacks
{
public:
    explicit MotionDevice(const std::shared_ptr<ShellMotionManager>& manager);
    ~MotionDevice() override;
    int64_t ExecuteCommand(uint32_t code, void* buffer, int32_t bufferSize) override;

private:
    std::shared_ptr<ShellMotionManager> m_Manager;
    int m_GravityId, m_AttitudeId, m_LinearAccelerationId;
    uint8_t m_Gravity[kVectorStateSize];
    uint8_t m_Attitude[kAttitudeStateSize];
    uint8_t m_LinearAcceleration[kVectorStateSize];
};
}
}

struct ControllerElementMapping
{
    int32_t kind;
    int32_t index;
};
struct ControllerDeviceState
{
    std::shared_ptr<ShellController> controller;
    uint8_t event[100];
    std::unordered_map<const void*, ControllerElementMapping> elements;
    bool seen = false;
};

struct NativeInputBackend
{
    int32_t nextTouchId = 0;
    int32_t touchscreenDeviceId = 0;
    // Touches by address, without a reference.
    std::unordered_map<const ShellTouch*, int32_t> touchIds;
    std::map<int, ControllerDeviceState> controllerStates;
    bool hasControllerClass = false;
    int connectObserver = 0;
    int disconnectObserver = 0;
    std::shared_ptr<ShellMotionManager> motionManager;
    iphone::NewInput::AccelerometerDevice* accelerometer = nullptr;
    iphone::NewInput::GyroscopeDevice* gyroscope = nullptr;
    iphone::NewInput::MotionDevice* motion = nullptr;
};

// The backend made by the input bring-up, or null.
NativeInputBackend* GetNativeInputBackend();
bool InitNativeInputBackend(NativeInputBackend& backend);
void ShutdownNativeInputBackend(NativeInputBackend& backend);
void HandleNativeTouches(NativeInputBackend& backend, const ShellTouchSet& changed, const ShellTouchSet& all);
bool AllocateTouchId(NativeInputBackend& backend, const ShellTouch* touch, int32_t& id);
bool ReleaseTouchId(NativeInputBackend& backend, const ShellTouch* touch, int32_t& id);
void CreateMotionDevices(NativeInputBackend& backend);
void DestroyMotionDevices(NativeInputBackend& backend);

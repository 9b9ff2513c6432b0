#pragma once
#include <cstdint>
#include <cstddef>
#include <map>
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/XR/XRInputDevice.h"

// The XR input hub: the input subsystems by index, the ids of the connected devices and the
// listeners told about connections, disconnections and the two updates of each frame (0 the
// frame update from "EarlyUpdate/XRUpdate", 1 the update before rendering). A device id's high
// half selects the subsystem. Main thread, no locks.

class IXRInputSubsystem
{
public:
    virtual void Update(int32_t updateKind) = 0;
    virtual bool HandleDeviceCommand(uint32_t command, uint64_t deviceId, void* buffer, int32_t size) = 0;
    virtual XRInputDevice* TryGetDevice(uint64_t deviceId) = 0;
    virtual XRInputDevice* FindDevice(uint64_t deviceId) = 0;
    virtual ~IXRInputSubsystem() {}
};

// Registers itself with the hub on construction and leaves on destruction. A concrete
// listener's constructor calls CatchUpWithConnectedDevices, so it hears of the devices already
// connected, in connection order.
class IXRInputSubsystemListener
{
public:
    IXRInputSubsystemListener();
    virtual ~IXRInputSubsystemListener();
    IXRInputSubsystemListener(const IXRInputSubsystemListener&) = delete;
    IXRInputSubsystemListener& operator=(const IXRInputSubsystemListener&) = delete;
    virtual void OnDeviceConnected(XRInputDevice* device) = 0;
    virtual void OnDeviceDisconnected(XRInputDevice* device) = 0;
    virtual void OnUpdate(int32_t updateKind) = 0;

protected:
    void CatchUpWithConnectedDevices();
};

class XRInputHub
{
public:
    XRInputHub();

    dynamic_array<IXRInputSubsystem*> subsystems;
    dynamic_array<uint64_t> connectedDevices;
    dynamic_array<IXRInputSubsystemListener*> listeners;
    bool enabled = true;
};

XRInputHub& GetXRInputHub();
void ConnectXRInputDevice(XRInputDevice* device);
void DisconnectXRInputDevice(XRInputDevice* device);
void AddXRInputListener(IXRInputSubsystemListener* listener);
void RemoveXRInputListener(IXRInputSubsystemListener* listener);
XRInputDevice* GetXRInputDevice(uint64_t deviceId);
bool SendXRDeviceCommand(uint32_t command, uint64_t deviceId, void* buffer, int32_t size);
void UpdateXRInput(int32_t updateKind);

constexpr uint32_t kXRCommandSetLevel = 0x58525230u;   // 'XRR0'
constexpr uint32_t kXRCommandStopAll = 0x58524330u;    // 'XRC0'

// An output channel of a device; the level is 0 to 1.
struct XROutputChannel
{
    float level;
    uint32_t reserved;
};

// The functions a provider hands the engine's input subsystem; only the device-control entry
// is called here.
struct XRInputProviderFunctions
{
    void* reserved[29];
    void (*deviceControl)(int32_t request, uint64_t deviceId);
};
static_assert(offsetof(XRInputProviderFunctions, deviceControl) == 232, "device control at byte 232");

// The engine's own input subsystem: connects or disconnects its devices when the hub's enabled
// flag changes, and answers the level and stop commands. Nothing gives it devices here.
class VRInputSubsystem : public IXRInputSubsystem
{
public:
    struct DeviceEntry
    {
        int32_t deviceNumber;
        XRInputDevice device;
    };

    VRInputSubsystem();
    ~VRInputSubsystem() override;
    void Update(int32_t updateKind) override;
    bool HandleDeviceCommand(uint32_t command, uint64_t deviceId, void* buffer, int32_t size) override;
    XRInputDevice* TryGetDevice(uint64_t deviceId) override { return FindDevice(deviceId); }
    XRInputDevice* FindDevice(uint64_t deviceId) override;

    bool hubEnabledSeen = true;
    // Owned, allocated with label VR.
    dynamic_array<DeviceEntry*> devices;
    std::map<uint32_t, dynamic_array<XROutputChannel> >* outputChannels = nullptr;
    const XRInputProviderFunctions* provider = nullptr;
};

VRInputSubsystem& GetVRInputSubsystem();

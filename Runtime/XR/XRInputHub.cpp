/*
 * Routes XR input between subsystems, devices and listeners. The frame callbacks drive
 * UpdateXRInput twice a frame, and it updates the subsystems before it tells the listeners.
 * Connecting or disconnecting a device changes the list of connected ids and notifies the
 * listeners in turn. Lookups and commands go to the subsystem named by the high half of the device
 * id. The hub and the engine's own subsystem are singletons, created on first use or by the init
 * registration.
 */
#include "Runtime/XR/XRInputHub.h"
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/XR/XRFrameCallbacks.h"

namespace
{
XRInputHub* s_Hub = nullptr;
VRInputSubsystem* s_VRInputSubsystem = nullptr;

void UpdateXRInputForFrame() { UpdateXRInput(0); }
void UpdateXRInputBeforeRender() { UpdateXRInput(1); }

IXRInputSubsystem* SubsystemFor(uint64_t deviceId)
{
    XRInputHub& hub = GetXRInputHub();
    // For id 0x100000007 the index is 1 and the device number 7. An index past the end and an
    // empty slot both give null, which callers treat as no such device.
    const uint64_t index = deviceId >> 32;
    return index < hub.subsystems.size() ? hub.subsystems[size_t(index)] : nullptr;
}

template<class T>
bool Contains(const dynamic_array<T>& array, const T& value)
{
    for (const T& element : array)
        if (element == value)
            return true;
    return false;
}

template<class T>
void RemoveFirst(dynamic_array<T>& array, const T& value)
{
    for (size_t i = 0; i < array.size(); ++i)
        if (array[i] == value)
        {
            // Erasing shifts the later elements down, so the walk stops here. The remaining
            // listeners keep their order, which is also the order of notification.
            array.erase(array.begin() + i);
            return;
        }
}

void CreateHub(void*)
{
    GetXRInputHub();
    GetVRInputSubsystem();
}

void DestroyHub(void*)
{
    if (s_VRInputSubsystem != nullptr)
        ZELKO_DELETE(s_VRInputSubsystem, kMemVR);
    if (s_Hub != nullptr)
        ZELKO_DELETE(s_Hub, kMemVR);
}

// After the frame callbacks (-100) and before the listeners (0).
InitCleanupRegistry::Node s_HubNode;
// At -1 the frame callbacks already exist when the hub's constructor registers on them.
RegisterInitCleanup s_HubRegistration(s_HubNode, &CreateHub, &DestroyHub, -1);
}

XRInputHub::XRInputHub() : subsystems(kMemVR), connectedDevices(kMemVR), listeners(kMemVR)
{
    XRFrameCallbacks& callbacks = GetXRFrameCallbacks();
    // The lists can outlive a hub, so a second hub finds the function already there. Registering
    // it twice would run every update twice.
    if (!callbacks.update.IsRegistered(&UpdateXRInputForFrame))
        callbacks.update.Register(&UpdateXRInputForFrame);
    if (!callbacks.beforeRender.IsRegistered(&UpdateXRInputBeforeRender))
        callbacks.beforeRender.Register(&UpdateXRInputBeforeRender);
}

XRInputHub& GetXRInputHub()
{
    if (s_Hub == nullptr)
        s_Hub = ZELKO_NEW(XRInputHub, kMemVR)();
    return *s_Hub;
}

void ConnectXRInputDevice(XRInputDevice* device)
{
    XRInputHub& hub = GetXRInputHub();
    if (device == nullptr || Contains(hub.connectedDevices, device->deviceId))
        return;
    // Recorded before the listeners run, so a listener that connects the same device again is
    // turned away by the check above.
    hub.connectedDevices.push_back(device->deviceId);
    for (size_t i = 0; i < hub.listeners.size(); ++i)
        hub.listeners[i]->OnDeviceConnected(device);
}

void DisconnectXRInputDevice(XRInputDevice* device)
{
    XRInputHub& hub = GetXRInputHub();
    if (device == nullptr || !Contains(hub.connectedDevices, device->deviceId))
        return;
    for (size_t i = 0; i < hub.listeners.size(); ++i)
        hub.listeners[i]->OnDeviceDisconnected(device);
    // Removed last, so the id still counts as connected while the listeners handle the
    // disconnection.
    RemoveFirst(hub.connectedDevices, device->deviceId);
}

void AddXRInputListener(IXRInputSubsystemListener* listener)
{
    XRInputHub& hub = GetXRInputHub();
    if (!Contains(hub.listeners, listener))
        hub.listeners.push_back(listener);
}

void RemoveXRInputListener(IXRInputSubsystemListener* listener)
{
    // Uses the pointer rather than GetXRInputHub, so removing a listener when there is no hub does
    // not create one.
    if (s_Hub != nullptr)
        RemoveFirst(s_Hub->listeners, listener);
}

XRInputDevice* GetXRInputDevice(uint64_t deviceId)
{
    IXRInputSubsystem* subsystem = SubsystemFor(deviceId);
    return subsystem != nullptr ? subsystem->FindDevice(deviceId) : nullptr;
}

bool SendXRDeviceCommand(uint32_t command, uint64_t deviceId, void* buffer, int32_t size)
{
    IXRInputSubsystem* subsystem = SubsystemFor(deviceId);
    return subsystem != nullptr && subsystem->HandleDeviceCommand(command, deviceId, buffer, size);
}

void UpdateXRInput(int32_t updateKind)
{
    XRInputHub& hub = GetXRInputHub();
    // Subsystems go first so that listeners read the state of this update, not the previous one.
    // Slots may be null because subsystems are placed by index.
    for (size_t i = 0; i < hub.subsystems.size(); ++i)
        if (hub.subsystems[i] != nullptr)
            hub.subsystems[i]->Update(updateKind);
    for (size_t i = 0; i < hub.listeners.size(); ++i)
        hub.listeners[i]->OnUpdate(updateKind);
}

IXRInputSubsystemListener::IXRInputSubsystemListener()
{
    // Only registration can happen here. The derived part is not built yet, so OnDeviceConnected
    // is still pure virtual, and catching up is left to the concrete constructor.
    AddXRInputListener(this);
}

IXRInputSubsystemListener::~IXRInputSubsystemListener()
{
    RemoveXRInputListener(this);
}

void IXRInputSubsystemListener::CatchUpWithConnectedDevices()
{
    // A copy: a listener's reaction must not change the walk.
    const dynamic_array<uint64_t> connected(GetXRInputHub().connectedDevices);
    for (uint64_t id : connected)
        if (XRInputDevice* device = GetXRInputDevice(id))
            OnDeviceConnected(device);
}

VRInputSubsystem::VRInputSubsystem() : devices(kMemVR)
{
}

VRInputSubsystem::~VRInputSubsystem()
{
    for (DeviceEntry* entry : devices)
        ZELKO_DELETE(entry, kMemVR);
    devices.clear_dealloc();
}

void VRInputSubsystem::Update(int32_t)
{
    const bool enabled = GetXRInputHub().enabled;
    // Acts only on a change of the flag. Both flags start true, so the first update does nothing.
    // When enabled turns false, the next update disconnects every device once, and later ones
    // return here until it turns true again.
    if (enabled == hubEnabledSeen)
        return;
    for (size_t i = 0; i < devices.size(); ++i)
    {
        if (enabled)
            ConnectXRInputDevice(&devices[i]->device);
        else
            DisconnectXRInputDevice(&devices[i]->device);
    }
    hubEnabledSeen = enabled;
}

bool VRInputSubsystem::HandleDeviceCommand(uint32_t command, uint64_t deviceId, void* buffer, int32_t size)
{
    if (command == kXRCommandSetLevel)
    {
        if (size != 4 || outputChannels == nullptr || buffer == nullptr)
            return false;
        // Channels are keyed by the low half of the id, so 0x100000007 looks up 7.
        auto found = outputChannels->find(uint32_t(deviceId));
        if (found != outputChannels->end() && !found->second.empty())
        {
            float level;
            memcpy(&level, buffer, 4);
            // Only the first channel is set, clamped to the range: 1.7 is stored as 1 and -0.2 as
            // 0.
            found->second[0].level = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
        }
        // True means the command was well formed; a device with no channel gets the same answer.
        return true;
    }
    if (command == kXRCommandStopAll)
    {
        if (provider != nullptr && provider->deviceControl != nullptr)
            provider->deviceControl(15, deviceId);
        // The command counts as handled even when no provider is there to receive the request.
        return true;
    }
    return false;
}

XRInputDevice* VRInputSubsystem::FindDevice(uint64_t deviceId)
{
    for (DeviceEntry* entry : devices)
        if (uint32_t(entry->deviceNumber) == uint32_t(deviceId))
            return &entry->device;
    return nullptr;
}

VRInputSubsystem& GetVRInputSubsystem()
{
    if (s_VRInputSubsystem == nullptr)
        s_VRInputSubsystem = ZELKO_NEW(VRInputSubsystem, kMemVR)();
    return *s_VRInputSubsystem;
}

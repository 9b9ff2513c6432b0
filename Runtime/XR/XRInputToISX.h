#pragma once
#include <cstdint>
#include "Runtime/Input/NativeInputBuffer.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/XR/XRInputHub.h"

constexpr uint32_t kXRStateFormat = 0x58525330u;  // 'XRS0'

// One connected XR device published as a device of the input event buffer: registered under an
// "XRInput" description with the device's identity and features, commands forwarded to its XR
// subsystem, its state bytes sent as a 'STAT' event whenever they change. Main thread.
class XRToISXDevice : public InputDeviceCallbacks
{
public:
    explicit XRToISXDevice(XRInputDevice* device);
    // Queues the device's removal with the current time.
    ~XRToISXDevice() override;
    XRToISXDevice(const XRToISXDevice&) = delete;
    XRToISXDevice& operator=(const XRToISXDevice&) = delete;

    int64_t ExecuteCommand(uint32_t command, void* buffer, int32_t bufferSize) override;
    // Same XR device id and the same serial number.
    bool Matches(const XRInputDevice& device) const;
    void SendStateIfChanged();

    int32_t GetInputDeviceId() const { return m_InputDeviceId; }
    const dynamic_array<uint8_t>& GetStateEvent() const { return m_StateEvent; }

private:
    int32_t m_InputDeviceId = 0;
    uint64_t m_XRDeviceId;
    XRInputDevice* m_Device;
    dynamic_array<uint8_t> m_StateEvent;
    core::string m_Serial;
    bool m_Sent = false;
    // A state too large for the event's 16-bit size is never published.
    bool m_Publishable = true;
};

// The JSON text of a device's identity and features (the description's "capabilities").
void WriteXRDeviceCapabilities(const XRInputDevice& device, core::string& out);

// The hub listener that keeps one XRToISXDevice per connected XR device. Engine static.
class XRInputToISX : public IXRInputSubsystemListener
{
public:
    XRInputToISX();
    ~XRInputToISX() override;
    void OnDeviceConnected(XRInputDevice* device) override;
    void OnDeviceDisconnected(XRInputDevice* device) override;
    void OnUpdate(int32_t updateKind) override;

    const dynamic_array<XRToISXDevice*>& GetDevices() const { return m_Devices; }

private:
    dynamic_array<XRToISXDevice*> m_Devices;
};

XRInputToISX& GetXRInputToISX();

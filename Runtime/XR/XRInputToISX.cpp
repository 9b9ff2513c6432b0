/*
 * Publishes each connected XR device to the input event buffer and forwards commands back to it.
 * On connection a device is wrapped in an XRToISXDevice, which registers a textual description,
 * including a JSON list of its features, and receives an input device id. On every update the
 * wrapper compares the device's state bytes with those in its own event buffer and queues the
 * event when they differ. XRInputToISX owns the wrappers, and deleting one withdraws its input
 * device.
 */
#include "Runtime/XR/XRInputToISX.h"
#include <cstring>
#include "Modules/JSON/JsonWriteTransfer.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
struct UsageHintJson
{
    core::string content;
    int32_t id;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(content, "content");
        transfer.Transfer(id, "id");
    }
};

// The quoted names are the keys of the JSON object, so renaming one changes the text for whoever
// reads it. The usage hints nest as a list of objects with "content" and "id".
struct FeatureJson
{
    core::string name;
    dynamic_array<UsageHintJson> usageHints;
    int32_t featureType;
    int32_t customSize;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(usageHints, "usageHints");
        transfer.Transfer(featureType, "featureType");
        transfer.Transfer(customSize, "customSize");
    }
};

// A string member as far as its first NUL.
core::string UpToNul(const core::string& text)
{
    // The string's own length may count bytes after the first NUL; strlen stops there. A 16-byte
    // string with a 5-letter name followed by NULs comes out with length 5.
    return core::string(text.c_str(), strlen(text.c_str()));
}

XRInputToISX* s_Bridge = nullptr;

void CreateBridge(void*)
{
    GetXRInputToISX();
}

void DestroyBridge(void*)
{
    if (s_Bridge != nullptr)
        ZELKO_DELETE(s_Bridge, kMemVR);
}

InitCleanupRegistry::Node s_BridgeNode;
RegisterInitCleanup s_BridgeRegistration(s_BridgeNode, &CreateBridge, &DestroyBridge, 0);
}

// Fills local copies and hands those to the transfer, so the device itself is not touched.
void WriteXRDeviceCapabilities(const XRInputDevice& device, core::string& out)
{
    JsonWriteTransfer transfer;
    core::string deviceName = device.deviceName, manufacturer = device.manufacturer, serial = device.serialNumber;
    int32_t role = device.role;
    uint64_t id = device.deviceId;
    dynamic_array<FeatureJson> features(kMemVR);
    for (const XRInputFeature& feature : device.features)
    {
        FeatureJson json{feature.name, dynamic_array<UsageHintJson>(kMemVR), feature.type, int32_t(feature.customSize)};
        for (const XRInputFeatureUsage& usage : feature.usages)
            json.usageHints.push_back(UsageHintJson{usage.name, int32_t(usage.id)});
        features.push_back(json);
    }
    transfer.Transfer(deviceName, "deviceName");
    transfer.Transfer(manufacturer, "manufacturer");
    transfer.Transfer(serial, "serialNumber");
    transfer.Transfer(role, "deviceRole");
    transfer.Transfer(id, "deviceId");
    transfer.Transfer(features, "inputFeatures");
    transfer.OutputToString(out, 0);
}

XRToISXDevice::XRToISXDevice(XRInputDevice* device)
    : m_XRDeviceId(device->deviceId), m_Device(device), m_StateEvent(kMemVR), m_Serial(device->serialNumber, kMemVR)
{
    // A negative state size is treated as zero, which leaves an event made up of the header alone.
    const uint32_t stateSize = device->stateSize > 0 ? uint32_t(device->stateSize) : 0u;
    const uint32_t eventSize = stateSize + uint32_t(kInputStateEventHeaderSize);
    if (eventSize > 0xFFFFu)
    {
        // The event's size field has 16 bits: a larger state would go out with a wrong size.
        m_Publishable = false;
        ErrorString(Format("XR input device %s has a state of %u bytes, too large for an input event; it is not published",
                           device->deviceName.c_str(), stateSize)
                        .c_str());
        // The wrapper stays in the list with an empty event and no input device. Since it still
        // matches its XR device, a repeated connect does not create another one and log the error
        // again.
        return;
    }
    m_StateEvent.resize_initialized(eventSize, 0);
    // The event is laid out before the input device id is known; registration returns the id and
    // the last lines put it in place.
    InitInputStateEvent(m_StateEvent.data(), uint16_t(eventSize), 0, kXRStateFormat);

    InputDeviceDescription description;
    description.interfaceName = "XRInput";
    description.product = UpToNul(device->deviceName);
    description.manufacturer = UpToNul(device->manufacturer);
    description.serial = UpToNul(device->serialNumber);
    WriteXRDeviceCapabilities(*device, description.capabilities);
    core::string text;
    WriteInputDeviceDescription(description, text);
    m_InputDeviceId = RegisterInputDevice(text, this);
    const uint16_t id = uint16_t(m_InputDeviceId);
    // The id occupies two bytes at offset 6 of the event, so only its low 16 bits are stored. It
    // is written once because the same buffer serves every later event.
    memcpy(m_StateEvent.data() + 6, &id, 2);
}

XRToISXDevice::~XRToISXDevice()
{
    // An unpublished device was never registered, so there is nothing to remove.
    if (m_Publishable)
        RemoveInputDevice(m_InputDeviceId, -1.0);
}

int64_t XRToISXDevice::ExecuteCommand(uint32_t command, void* buffer, int32_t bufferSize)
{
    // The subsystem knows the device by its XR id, not by the id from RegisterInputDevice. The
    // result is 1 on success and -1 on failure.
    return SendXRDeviceCommand(command, m_XRDeviceId, buffer, bufferSize) ? 1 : -1;
}

bool XRToISXDevice::Matches(const XRInputDevice& device) const
{
    // Both sides are compared at full length, which is why m_Serial holds the serial number
    // without the cut at the first NUL.
    return device.deviceId == m_XRDeviceId && device.serialNumber == m_Serial;
}

void XRToISXDevice::SendStateIfChanged()
{
    if (!m_Publishable)
        return;
    const int64_t eventStateSize = int64_t(m_StateEvent.size()) - int64_t(kInputStateEventHeaderSize);
    // The buffer was sized at connection. If the device's state size has changed since then,
    // comparing or copying would run past one of the two blocks, so nothing is sent.
    if (int64_t(m_Device->stateSize) != (eventStateSize < 0 ? 0 : eventStateSize))
        return;
    uint8_t* state = m_StateEvent.data() + kInputStateEventHeaderSize;
    // The buffer doubles as the record of the last state sent. It starts zero-filled, so without
    // m_Sent a first state of all zeros would look unchanged and never go out. A device without
    // state bytes sends one event only.
    if (m_Sent && (eventStateSize == 0 || memcmp(state, m_Device->state, size_t(eventStateSize)) == 0))
        return;
    SetInputEventTime(m_StateEvent.data(), GetInputEventTime());
    if (eventStateSize > 0)
        memcpy(state, m_Device->state, size_t(eventStateSize));
    QueueInputEvent(m_StateEvent.data());
    m_Sent = true;
}

XRInputToISX::XRInputToISX() : m_Devices(kMemVR)
{
    CatchUpWithConnectedDevices();
}

XRInputToISX::~XRInputToISX()
{
    for (XRToISXDevice* device : m_Devices)
        ZELKO_DELETE(device, kMemVR);
    m_Devices.clear_dealloc();
}

void XRInputToISX::OnDeviceConnected(XRInputDevice* device)
{
    if (device == nullptr)
        return;
    // A repeated connect keeps the existing wrapper, so the device is not registered twice.
    for (XRToISXDevice* existing : m_Devices)
        if (existing->Matches(*device))
            return;
    m_Devices.push_back(ZELKO_NEW(XRToISXDevice, kMemVR)(device));
}

void XRInputToISX::OnDeviceDisconnected(XRInputDevice* device)
{
    if (device == nullptr)
        return;
    for (size_t i = 0; i < m_Devices.size(); ++i)
        if (m_Devices[i]->Matches(*device))
        {
            // Deleting comes before erasing because this slot holds the owning pointer.
            ZELKO_DELETE(m_Devices[i], kMemVR);
            m_Devices.erase(m_Devices.begin() + i);
            return;
        }
}

// Runs for every kind of update, so a state that changes between two kinds is sent at each of
// them.
void XRInputToISX::OnUpdate(int32_t)
{
    for (XRToISXDevice* device : m_Devices)
        device->SendStateIfChanged();
}

XRInputToISX& GetXRInputToISX()
{
    if (s_Bridge == nullptr)
        s_Bridge = ZELKO_NEW(XRInputToISX, kMemVR)();
    return *s_Bridge;
}

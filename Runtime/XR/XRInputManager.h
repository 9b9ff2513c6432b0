#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/XR/XRInputHub.h"

// The XR input hub's listener that maps each device's features onto a joystick of the input
// manager: on/off features become joystick buttons, axis features joystick axes, the device's
// name a connected joystick name. Key states of the any-joystick follow the combination of every
// device and change only on frames where the combination changes. Engine static; main thread.

struct XRJoystickMapping
{
    int32_t featureIndex;
    int32_t featureType;
    int32_t index;
    int32_t secondIndex;
};

struct XRJoystickDevice
{
    uint64_t deviceId;
    XRInputDevice* device;
    dynamic_array<XRJoystickMapping> mappings;
};

class XRInputManager : public IXRInputSubsystemListener
{
public:
    static constexpr uint8_t kNoButtonState = 255;

    XRInputManager();
    void OnDeviceConnected(XRInputDevice* device) override;
    void OnDeviceDisconnected(XRInputDevice* device) override;
    void OnUpdate(int32_t updateKind) override;

    const dynamic_array<XRJoystickDevice>& GetDevices() const { return m_Devices; }

private:
    dynamic_array<XRJoystickDevice> m_Devices;
    // Two frames of the combined state of buttons 0-19: 0 off, 1 on, 255 no device reported it.
    uint8_t m_ButtonStates[2][20];
    uint8_t m_CurrentHalf = 0;
};

XRInputManager& GetXRInputManager();

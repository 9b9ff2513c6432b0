/*
 * Turns the features of connected XR devices into joystick input. When a device connects, its
 * features are matched once against prepared usage tables and the hits are stored as mappings.
 * Each update of kind 0 then reads the mapped features and writes them to the joystick whose row
 * belongs to the device's name. Button values are also merged across devices into one of two state
 * halves, and comparing it with the other half decides which keys of joystick 0 are set. A single
 * instance, reached through s_Manager, is created on first use.
 */
#include "Runtime/XR/XRInputManager.h"
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// One row serves both hands: element 0 of index and second is the target for role 2, element 1 the
// target for role 3. A second of -1 means there is no second target. For example, "Primary2DAxis"
// on a role 3 device drives axes 3 and 4, and "PrimaryButton" drives button 0.
struct ControllerUsageRow
{
    const char* usage;
    // Has to equal the type the device reports for the feature, otherwise the row is skipped for
    // that device.
    int32_t type;
    int32_t index[2];   // role 2, role 3
    int32_t second[2];  // role 2, role 3
};

// The features of hand controllers (roles 2 and 3) and the joystick axes and buttons they drive.
const ControllerUsageRow kControllerRows[22] = {
    {"Primary2DAxis", 4, {0, 3}, {1, 4}},
    {"DPad", 4, {5, 5}, {6, 6}},
    {"Trigger", 3, {8, 9}, {-1, -1}},
    {"Grip", 3, {10, 11}, {-1, -1}},
    {"IndexTouch", 3, {12, 13}, {-1, -1}},
    {"ThumbTouch", 3, {14, 15}, {-1, -1}},
    {"Secondary2DAxis", 4, {16, 18}, {17, 19}},
    {"IndexFinger", 3, {20, 21}, {-1, -1}},
    {"MiddleFinger", 3, {22, 23}, {-1, -1}},
    {"RingFinger", 3, {24, 25}, {-1, -1}},
    {"PinkyFinger", 3, {26, 27}, {-1, -1}},
    {"CombinedTrigger", 3, {2, 2}, {-1, -1}},
    {"PrimaryButton", 1, {2, 0}, {-1, -1}},
    {"PrimaryTouch", 1, {12, 10}, {-1, -1}},
    {"SecondaryButton", 1, {3, 1}, {-1, -1}},
    {"SecondaryTouch", 1, {13, 11}, {-1, -1}},
    {"GripButton", 1, {4, 5}, {-1, -1}},
    {"TriggerButton", 1, {14, 15}, {-1, -1}},
    {"MenuButton", 1, {6, 7}, {-1, -1}},
    {"2DAxisClick", 1, {8, 9}, {-1, -1}},
    {"2DAxisTouch", 1, {16, 17}, {-1, -1}},
    {"Thumbrest", 1, {18, 19}, {-1, -1}},
};

// The usage tables, built once from the common names.
struct JoystickUsages
{
    XRInputFeatureUsage buttons[20];
    XRInputFeatureUsage axes[28];
    XRInputFeatureUsage controller[22];
    JoystickUsages()
    {
        for (int i = 0; i < 20; ++i)
            buttons[i] = MakeXRInputFeatureUsage(Format("ButtonId%d", i).c_str());
        // Axis names count from 1 while button names count from 0, so axes[0] is "AxisId1" and
        // axes[27] is "AxisId28".
        for (int i = 0; i < 28; ++i)
            axes[i] = MakeXRInputFeatureUsage(Format("AxisId%d", i + 1).c_str());
        for (int i = 0; i < 22; ++i)
            controller[i] = MakeXRInputFeatureUsage(kControllerRows[i].usage);
    }
};

const JoystickUsages& GetJoystickUsages()
{
    // Built on the first call and kept, so connecting another device does not format the 48
    // numbered names again.
    static const JoystickUsages usages;
    return usages;
}

XRInputManager* s_Manager = nullptr;

void CreateManager(void*)
{
    GetXRInputManager();
}

void DestroyManager(void*)
{
    if (s_Manager != nullptr)
        ZELKO_DELETE(s_Manager, kMemVR);
}

InitCleanupRegistry::Node s_ManagerNode;
RegisterInitCleanup s_ManagerRegistration(s_ManagerNode, &CreateManager, &DestroyManager, 0);
}

XRInputManager::XRInputManager() : m_Devices(kMemVR)
{
    // With both halves at 255, a button that no device reports compares equal on the first update
    // and sets no key.
    memset(m_ButtonStates, kNoButtonState, sizeof(m_ButtonStates));
    CatchUpWithConnectedDevices();
}

// Gathers mappings in three passes: numbered buttons, numbered axes, then the hand controller
// rows. A feature found through several usages gets a mapping from each of them.
void XRInputManager::OnDeviceConnected(XRInputDevice* device)
{
    if (device == nullptr)
        return;
    const JoystickUsages& usages = GetJoystickUsages();
    dynamic_array<XRJoystickMapping> mappings(kMemVR);
    for (int32_t i = 0; i < 20; ++i)
    {
        const int32_t feature = FindXRInputFeatureByUsage(*device, usages.buttons[i]);
        if (feature != -1 && GetXRInputFeatureType(*device, feature) == kXRInputFeatureBinary)
            mappings.push_back(XRJoystickMapping{feature, kXRInputFeatureBinary, i, -1});
    }
    for (int32_t i = 0; i < 28; ++i)
    {
        const int32_t feature = FindXRInputFeatureByUsage(*device, usages.axes[i]);
        const int32_t type = feature != -1 ? GetXRInputFeatureType(*device, feature) : -1;
        // A 2D axis also takes the next joystick axis for its y value: "AxisId3" gives index 2 and
        // second index 3. "AxisId28" has index 27, the last one, so its second index is -1 and
        // only x is passed on.
        if (type == kXRInputFeatureAxis1D || type == kXRInputFeatureAxis2D)
            mappings.push_back(XRJoystickMapping{feature, type, i, type == kXRInputFeatureAxis2D && i + 1 <= 27 ? i + 1 : -1});
    }
    if (device->role == 2 || device->role == 3)
    {
        const int column = device->role - 2;
        for (int row = 0; row < 22; ++row)
        {
            const int32_t feature = FindXRInputFeatureByUsage(*device, usages.controller[row]);
            if (feature != -1 && GetXRInputFeatureType(*device, feature) == kControllerRows[row].type)
                mappings.push_back(XRJoystickMapping{feature, kControllerRows[row].type, kControllerRows[row].index[column],
                                                     kControllerRows[row].second[column]});
        }
    }
    // A device with nothing to map leaves no record and is not announced as a joystick, so its
    // later disconnect finds nothing to undo.
    if (mappings.empty())
        return;
    // The record keeps the pointer and the feature indices found above, so both have to stay valid
    // until the device is disconnected.
    m_Devices.push_back(XRJoystickDevice{device->deviceId, device, mappings});
    GetJoystickRowForName(device->deviceName.c_str());
    InputManager::SetJoystickConnected(device->deviceName.c_str(), 1);
}

void XRInputManager::OnDeviceDisconnected(XRInputDevice* device)
{
    if (device == nullptr)
        return;
    for (size_t i = 0; i < m_Devices.size(); ++i)
        if (m_Devices[i].deviceId == device->deviceId)
        {
            InputManager::SetJoystickConnected(device->deviceName.c_str(), 0);
            m_Devices.erase(m_Devices.begin() + i);
            return;
        }
}

void XRInputManager::OnUpdate(int32_t updateKind)
{
    if (updateKind != 0 || m_Devices.empty())
        return;
    uint8_t* current = m_ButtonStates[m_CurrentHalf];
    const uint8_t* previous = m_ButtonStates[1 - m_CurrentHalf];
    // Clears one half only; the other still holds the result of the last completed update.
    memset(current, kNoButtonState, 20);
    InputManager* input = GetInputManagerPtr();
    for (const XRJoystickDevice& record : m_Devices)
    {
        const XRInputDevice& device = *record.device;
        const int32_t row = GetJoystickRowForName(device.deviceName.c_str());
        InputManager::SetJoystickConnected(device.deviceName.c_str(), 1);
        // Without a row of its own the device would write into the any-joystick row.
        if (row < 0 || row + 1 > kMaxJoysticks)
            continue;
        // Number 0 is the any-joystick, so row 0 becomes joystick 1.
        const int32_t joystick = row + 1;
        for (const XRJoystickMapping& mapping : record.mappings)
        {
            if (mapping.featureType == kXRInputFeatureAxis2D)
            {
                float x, y;
                if (ReadXRInputFeatureAxis2D(device, mapping.featureIndex, &x, &y) && input != nullptr)
                {
                    input->SetJoystickAxis(joystick, mapping.index, x);
                    if (mapping.secondIndex != -1)
                        input->SetJoystickAxis(joystick, mapping.secondIndex, y);
                }
            }
            else if (mapping.featureType == kXRInputFeatureAxis1D)
            {
                float value;
                if (ReadXRInputFeatureAxis1D(device, mapping.featureIndex, &value) && input != nullptr)
                    input->SetJoystickAxis(joystick, mapping.index, value);
            }
            else if (mapping.featureType == kXRInputFeatureBinary)
            {
                bool on;
                // A failed read leaves the button out of the combination instead of counting as
                // off.
                if (!ReadXRInputFeatureBool(device, mapping.featureIndex, &on))
                    continue;
                if (input != nullptr)
                    input->SetKeyState(JoystickButtonKeyCode(joystick, mapping.index), on);
                // The index has to be below 20 to stay inside the half. The first report replaces
                // 255 and later ones are ORed in, so off followed by on gives 255, 0, 1. ORing
                // straight into 255 would leave it at 255 whatever was reported.
                uint8_t& state = current[mapping.index];
                state = state == kNoButtonState ? uint8_t(on) : uint8_t(state | uint8_t(on));
            }
        }
    }
    // Any value other than 1 counts as released, so a held button that no device reports any more
    // goes from 1 to 255 and its key is set to off.
    for (int button = 0; button < 20; ++button)
        if (current[button] != previous[button] && input != nullptr)
            input->SetKeyState(JoystickButtonKeyCode(0, button), current[button] == 1);
    m_CurrentHalf = uint8_t(1 - m_CurrentHalf);
}

// s_Manager is assigned only after the constructor has returned. Code reached from the constructor
// must not call this function, or it would see null and start building another instance.
XRInputManager& GetXRInputManager()
{
    if (s_Manager == nullptr)
        s_Manager = ZELKO_NEW(XRInputManager, kMemVR)();
    return *s_Manager;
}

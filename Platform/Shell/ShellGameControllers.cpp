/*
 * Keeps the connected controllers and turns input from their sources into state, notifications and
 * handler calls. Connect enters a controller in two lists, one handed out to readers and one that
 * maps source keys to controllers, and the setters look it up by key and write its fields. Button
 * and stick changes then go through Changed to the controller's handler, while connecting and
 * disconnecting go through Post. Input for an unknown key is ignored.
 */
#include "Platform/Shell/ShellGameControllers.h"
#include <cstring>
#include "Platform/Shell/NotificationCenter.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
ShellGameControllers s_Controllers;
void ResetControllers(void*)
{
    s_Controllers.Reset();
}
InitCleanupRegistry::Node s_ControllersNode;
// The node is defined ahead of this registration because objects in one file are constructed in
// the order of their definitions.
RegisterInitCleanup s_ControllersRegistration(s_ControllersNode, nullptr, &ResetControllers, 0);

void Post(const char* name, const ShellController* controller)
{
    ShellNotification notification;
    notification.name = name;
    // A bare pointer that owns nothing: the caller has to keep the controller alive until the post
    // returns.
    notification.object = controller;
    NotificationCenter::Default().Post(notification);
}

ShellControllerButton* NamedButton(ShellController& c, const char* element)
{
    struct Name
    {
        const char* name;
        ShellControllerButton ShellController::*button;
    };
    // Pointers to members let one table serve any controller. Names must match exactly, including
    // case.
    static const Name kButtons[] = {{"a", &ShellController::a},
                                    {"b", &ShellController::b},
                                    {"x", &ShellController::x},
                                    {"y", &ShellController::y},
                                    {"leftShoulder", &ShellController::leftShoulder},
                                    {"rightShoulder", &ShellController::rightShoulder},
                                    {"leftTrigger", &ShellController::leftTrigger},
                                    {"rightTrigger", &ShellController::rightTrigger}};
    for (const Name& name : kButtons)
        if (strcmp(name.name, element) == 0)
            return &(c.*name.button);
    return nullptr;
}

// Kept apart from NamedButton because a change to one of these must also update the pad's axes,
// which SetButton does.
ShellControllerButton* NamedPadButton(ShellController& c, const char* element)
{
    if (strcmp(element, "up") == 0)
        return &c.dpad.up;
    if (strcmp(element, "down") == 0)
        return &c.dpad.down;
    if (strcmp(element, "left") == 0)
        return &c.dpad.left;
    if (strcmp(element, "right") == 0)
        return &c.dpad.right;
    return nullptr;
}

void Changed(ShellController& controller, const void* element)
{
    if (controller.valueChangedHandler)
        controller.valueChangedHandler(&controller, element);
}
}

ShellGameControllers& ShellGameControllers::Get()
{
    return s_Controllers;
}

ShellController* ShellGameControllers::Find(long long key) const
{
    for (const Entry& entry : m_Keys)
        if (entry.key == key)
            return entry.controller.get();
    return nullptr;
}

void ShellGameControllers::Connect(long long key, const std::string& vendorName, bool hasMotion)
{
    if (Find(key) != nullptr)
        return;
    ShellControllerRef controller = std::make_shared<ShellController>();
    controller->vendorName = vendorName;
    controller->hasMotion = hasMotion;
    m_Controllers.push_back(controller);
    m_Keys.push_back(Entry{key, controller});
    // Posted after both lists are filled, so an observer can already find the controller by its
    // key.
    Post("GCControllerDidConnectNotification", controller.get());
}

void ShellGameControllers::Disconnect(long long key)
{
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i].key != key)
            continue;
        // Kept alive through the notification, which may still look at it.
        ShellControllerRef controller = m_Keys[i].controller;
        m_Keys.erase(m_Keys.begin() + long(i));
        // Both lists drop the controller before the notification goes out, so an observer that
        // calls Find with this key gets null.
        for (size_t j = 0; j < m_Controllers.size(); ++j)
            if (m_Controllers[j] == controller)
            {
                m_Controllers.erase(m_Controllers.begin() + long(j));
                break;
            }
        Post("GCControllerDidDisconnectNotification", controller.get());
        return;
    }
}

bool ShellGameControllers::IsElementName(const char* element)
{
    // The lookups need a controller to point into; a default one will do, as the results are just
    // compared with null.
    ShellController probe;
    return NamedButton(probe, element) != nullptr || NamedPadButton(probe, element) != nullptr;
}

bool ShellGameControllers::SetButton(long long key, const char* element, bool pressed, float value)
{
    ShellController* controller = Find(key);
    if (controller == nullptr)
        return false;
    if (ShellControllerButton* button = NamedButton(*controller, element))
    {
        button->pressed = pressed;
        button->value = value;
        Changed(*controller, button);
        return true;
    }
    if (ShellControllerButton* button = NamedPadButton(*controller, element))
    {
        button->pressed = pressed;
        button->value = value;
        ShellControllerPad& pad = controller->dpad;
        // Opposite directions cancel out: right at 1 and left at 0.25 give an xAxis of 0.75, and
        // both at 1 give 0.
        pad.xAxis = pad.right.value - pad.left.value;
        pad.yAxis = pad.up.value - pad.down.value;
        // The handler gets the whole pad as its element, not the single direction that changed.
        Changed(*controller, &pad);
        return true;
    }
    return false;
}

void ShellGameControllers::SetStick(long long key, int stick, float x, float y)
{
    ShellController* controller = Find(key);
    if (controller == nullptr)
        return;
    // Any stick number other than 0 means the right one.
    ShellControllerPad& pad = stick == 0 ? controller->leftThumbstick : controller->rightThumbstick;
    pad.xAxis = x;
    pad.yAxis = y;
    // The four directions are derived from the axes, so at most one of each opposite pair is
    // pressed. With x = -0.5, left is pressed at 0.5 and right is released at 0; with x = 0 both
    // are released.
    pad.right = ShellControllerButton{x > 0.0f, x > 0.0f ? x : 0.0f};
    pad.left = ShellControllerButton{x < 0.0f, x < 0.0f ? -x : 0.0f};
    pad.up = ShellControllerButton{y > 0.0f, y > 0.0f ? y : 0.0f};
    pad.down = ShellControllerButton{y < 0.0f, y < 0.0f ? -y : 0.0f};
    Changed(*controller, &pad);
}

void ShellGameControllers::SetGravity(long long key, float x, float y, float z)
{
    if (ShellController* controller = Find(key))
    {
        // A gravity report proves there is an accelerometer, so the motion profile is switched on
        // even if Connect was told there was none. No handler is called; readers poll the value.
        controller->hasMotion = true;
        controller->gravity[0] = x;
        controller->gravity[1] = y;
        controller->gravity[2] = z;
    }
}

void ShellGameControllers::SetUserAcceleration(long long key, float x, float y, float z)
{
    if (ShellController* controller = Find(key))
    {
        controller->userAcceleration[0] = x;
        controller->userAcceleration[1] = y;
        controller->userAcceleration[2] = z;
    }
}

void ShellGameControllers::PressPause(long long key)
{
    ShellController* controller = Find(key);
    if (controller != nullptr && controller->pausedHandler)
        controller->pausedHandler(controller);
}

void ShellGameControllers::Reset()
{
    // Swapping with an empty temporary also frees the vectors' storage, which clear() would keep.
    // No disconnect notification is posted.
    std::vector<ShellControllerRef>().swap(m_Controllers);
    std::vector<Entry>().swap(m_Keys);
}

#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The shell's game controllers: a list in connection order, each with the extended profile (every
// button, the directional pad, two thumbsticks and two triggers) and, when its source reports an
// accelerometer, a motion profile without attitude. Sources are event-file "pad" lines (headless)
// and SDL game controllers (windowed); each is named by its source's key. Connecting and
// disconnecting post "GCControllerDidConnectNotification" and
// "GCControllerDidDisconnectNotification" on the default notification centre; element changes
// call the controller's value-changed handler with the element, a pause press its pause handler.
// Main thread only.
struct ShellControllerButton
{
    bool pressed = false;
    float value = 0.0f;
};

struct ShellControllerPad
{
    ShellControllerButton up, down, left, right;
    float xAxis = 0.0f;
    float yAxis = 0.0f;
};

struct ShellController
{
    std::string vendorName;
    bool attachedToDevice = true;
    bool hasExtendedProfile = true;
    bool hasMotion = false;
    ShellControllerButton a, b, x, y, leftShoulder, rightShoulder, leftTrigger, rightTrigger;
    ShellControllerPad dpad, leftThumbstick, rightThumbstick;
    // Motion profile, in g and radians per second; no attitude is ever reported.
    float gravity[3] = {0.0f, 0.0f, -1.0f};
    float userAcceleration[3] = {0.0f, 0.0f, 0.0f};
    float rotationRate[3] = {0.0f, 0.0f, 0.0f};
    float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool answersHasAttitude = true;
    bool hasAttitudeAndRotationRate = false;

    std::function<void(ShellController*)> pausedHandler;
    // (controller, element): the element is the address of a button or pad of this controller.
    std::function<void(ShellController*, const void*)> valueChangedHandler;
};
typedef std::shared_ptr<ShellController> ShellControllerRef;

class ShellGameControllers
{
public:
    static ShellGameControllers& Get();

    const std::vector<ShellControllerRef>& Controllers() const { return m_Controllers; }
    // Null when no controller has that key.
    ShellController* Find(long long key) const;

    // A second connect of a key that is connected changes nothing.
    void Connect(long long key, const std::string& vendorName, bool hasMotion);
    void Disconnect(long long key);
    // The named element ("a", "b", "x", "y", "leftShoulder", "rightShoulder", "leftTrigger",
    // "rightTrigger", "up", "down", "left", "right"); false for a name of none.
    bool SetButton(long long key, const char* element, bool pressed, float value);
    // stick 0 left, 1 right, y up.
    void SetStick(long long key, int stick, float x, float y);
    void SetGravity(long long key, float x, float y, float z);
    void SetUserAcceleration(long long key, float x, float y, float z);
    void PressPause(long long key);
    void Reset();

    static bool IsElementName(const char* element);

private:
    struct Entry
    {
        long long key;
        ShellControllerRef controller;
    };
    std::vector<ShellControllerRef> m_Controllers;
    std::vector<Entry> m_Keys;
};

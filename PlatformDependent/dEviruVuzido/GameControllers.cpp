/*
 * Turns the shell's controller list into engine input along two separate paths. On the polled path
 * ZelkoPollGameControllers walks the list, PollController writes each joystick's keys and axes and
 * collects presses in s_Legacy, and the collected flags then go out as the any-joystick keys. On
 * the event path RefreshGameControllers matches the list against the backend's device states, and
 * a handler on each controller lets ApplyControllerElementChange patch the stored event and queue
 * it. The observers and handlers hold plain pointers to the backend, so
 * RemoveGameControllerObservers has to run before the backend is destroyed.
 */
#include "PlatformDependent/dEviruVuzido/GameControllers.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Modules/JSON/JsonWriteTransfer.h"
#include "Platform/Shell/NotificationCenter.h"
#include "Platform/Shell/ShellGameControllers.h"
#include "Platform/Shell/ShellMotion.h"
#include "PlatformDependent/dEviruVuzido/NativeInputBackend.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The any-joystick buttons: each one's key, and whether some controller holds it this poll. The
// flags lie together, so each poll clears them in one go.
struct LegacyFeed
{
    // Set by the first poll; until then ZelkoGetJoystickCount answers 0, even with controllers
    // connected.
    bool initialized = false;
    // Key codes looked up once by name; an entry that is not above 0 has no key and is skipped
    // when the flags are written out.
    int buttonKeys[kAggregatedButtonCount] = {};
    bool buttonPressed[kAggregatedButtonCount] = {};
    // Pause presses waiting for the next poll, by position in the controller list; only the first
    // four controllers have a slot.
    bool pauseFlags[4] = {};
    bool hasEstimate = false;
    // Attitude of the previous gravity estimate as (x, y, z, w), starting at the identity; the
    // next estimate measures its turn from here.
    float lastEstimate[4] = {0, 0, 0, 1};
    double lastEstimateTime = 0.0;
};
LegacyFeed s_Legacy;

void ForgetLegacyFeed(void*)
{
    s_Legacy = LegacyFeed();
}
// Registers only a cleanup function. After cleanup the key codes count as unknown again, so the
// next poll looks them up anew.
InitCleanupRegistry::Node s_LegacyNode;
RegisterInitCleanup s_LegacyRegistration(s_LegacyNode, nullptr, &ForgetLegacyFeed, 0);

const std::vector<ShellControllerRef>& ControllerList()
{
    return ShellGameControllers::Get().Controllers();
}

// One function serves all controllers, so the slot is found by comparing pointers. A controller
// beyond the fourth, or one no longer in the list, changes nothing.
void SharedPauseHandler(ShellController* controller)
{
    const std::vector<ShellControllerRef>& list = ControllerList();
    for (size_t i = 0; i < list.size() && i < 4; ++i)
        if (list[i].get() == controller)
            s_Legacy.pauseFlags[i] = !s_Legacy.pauseFlags[i];
}

void InitializeLegacyFeed()
{
    for (int n = 0; n < kAggregatedButtonCount; ++n)
    {
        char name[32];
        snprintf(name, sizeof(name), "joystick button %d", n);
        s_Legacy.buttonKeys[n] = ZelkoKeyCodeForName(name);
        s_Legacy.buttonPressed[n] = false;
    }
    s_Legacy.initialized = true;
}

// The same number names both the key and the axis: button 14 held at 0.8 sets "joystick J button
// 14" and puts 0.8 on axis 14.
void ReportButton(int joystick, int number, const ShellControllerButton& button)
{
    ReportAggregatedJoystickButton(joystick, number, button.pressed);
    ZelkoSetJoystickAxis(joystick, number, button.value);
}

void SetAxes(int joystick, int first, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        ZelkoSetJoystickAxis(joystick, first + i, values[i]);
}

// Writes one controller's present state to the input manager. Elements the controller lacks are
// left unwritten rather than set to zero.
void PollController(ShellController& controller, size_t position)
{
    // Joysticks are numbered from 1 in the key names and axis calls, while list positions and
    // pause slots count from 0.
    const int joystick = int(position) + 1;
    // A handler that is already installed is kept; such a controller then sets no pause flag here.
    if (!controller.pausedHandler)
        controller.pausedHandler = &SharedPauseHandler;
    if (controller.hasExtendedProfile)
    {
        // The vertical axes change sign on the way: a thumbstick y of 0.5 arrives as -0.5 on axis
        // 1.
        ZelkoSetJoystickAxis(joystick, 0, controller.leftThumbstick.xAxis);
        ZelkoSetJoystickAxis(joystick, 1, -controller.leftThumbstick.yAxis);
        ZelkoSetJoystickAxis(joystick, 2, controller.rightThumbstick.xAxis);
        ZelkoSetJoystickAxis(joystick, 3, -controller.rightThumbstick.yAxis);
    }
    else
    {
        // Without thumbsticks the directional pad drives the first stick's axes, so movement bound
        // to axes 0 and 1 still works.
        ZelkoSetJoystickAxis(joystick, 0, controller.dpad.xAxis);
        ZelkoSetJoystickAxis(joystick, 1, -controller.dpad.yAxis);
    }
    ReportButton(joystick, 4, controller.dpad.up);
    ReportButton(joystick, 5, controller.dpad.right);
    ReportButton(joystick, 6, controller.dpad.down);
    ReportButton(joystick, 7, controller.dpad.left);
    ReportButton(joystick, 14, controller.a);
    ReportButton(joystick, 13, controller.b);
    ReportButton(joystick, 12, controller.y);
    ReportButton(joystick, 15, controller.x);
    ReportButton(joystick, 8, controller.leftShoulder);
    ReportButton(joystick, 9, controller.rightShoulder);
    if (controller.hasExtendedProfile)
    {
        ReportButton(joystick, 10, controller.leftTrigger);
        ReportButton(joystick, 11, controller.rightTrigger);
    }
    if (controller.hasMotion)
    {
        float rate[3], attitude[4];
        // The controller's own attitude is used unless it can say whether it has one and says no.
        // Only then is the attitude estimated from gravity.
        if (!controller.answersHasAttitude || controller.hasAttitudeAndRotationRate)
        {
            memcpy(rate, controller.rotationRate, sizeof(rate));
            memcpy(attitude, controller.attitude, sizeof(attitude));
        }
        else
            EstimateAttitudeFromGravity(controller.gravity, GetShellInputTime(), rate, attitude);
        SetAxes(joystick, 15, controller.gravity, 3);
        SetAxes(joystick, 18, controller.userAcceleration, 3);
        SetAxes(joystick, 21, rate, 3);
        SetAxes(joystick, 24, attitude, 4);
    }
    // The bound matches the size of pauseFlags. Pause arrives as an event rather than a held
    // state, so the flag is reported as button 0 and cleared at once: the key is down for one poll
    // and up again at the next, when false is reported.
    if (position < 4)
    {
        ReportAggregatedJoystickButton(joystick, 0, s_Legacy.pauseFlags[position]);
        s_Legacy.pauseFlags[position] = false;
    }
}
}

int ZelkoKeyCodeForName(const char* name)
{
    return KeyCodeForName(core::string(name));
}

void ZelkoSetKeyState(int key, bool pressed)
{
    InputSetKeyState(key, pressed);
}

void ZelkoSetJoystickAxis(int joystick, int axis, float value)
{
    InputSetJoystickAxis(joystick, axis, value);
}

void InputSetKeyState(int key, bool pressed)
{
    // Names outside the key table give code 0, which is no key.
    if (InputManager* input = GetInputManagerPtr(); input != nullptr && key > 0)
        input->SetKeyState(key, pressed);
}

void InputSetJoystickAxis(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickAxis(joystick, axis, value);
}

// Both effects belong to a running poll: the flags are cleared when a poll starts and read when it
// ends, so a press reported between polls reaches the joystick's own key but not the any-joystick
// key.
void ReportAggregatedJoystickButton(int joystick, int buttonNum, bool pressed)
{
    if (buttonNum < 0 || buttonNum >= kAggregatedButtonCount)
        return;
    char name[48];
    snprintf(name, sizeof(name), "joystick %d button %d", joystick, buttonNum);
    ZelkoSetKeyState(ZelkoKeyCodeForName(name), pressed);
    // ORed, not assigned: if joystick 1 holds button 14 and joystick 2 does not, the later report
    // of false must not release the shared key.
    s_Legacy.buttonPressed[buttonNum] = s_Legacy.buttonPressed[buttonNum] || pressed;
}

void ZelkoPollGameControllers()
{
    if (!s_Legacy.initialized)
        InitializeLegacyFeed();
    // Clearing first is what lets a shared key go up: once no controller reports the button, its
    // flag stays false and the key is released below.
    memset(s_Legacy.buttonPressed, 0, sizeof(s_Legacy.buttonPressed));
    // The list is read again at every step: a handler may change it.
    for (size_t i = 0; i < ControllerList().size(); ++i)
    {
        // Holds its own reference, so the controller does not depend on its list entry while it is
        // being polled.
        ShellControllerRef controller = ControllerList()[i];
        PollController(*controller, i);
    }
    // The any-joystick keys go straight to the input manager, looked up once for all of them.
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    // Written only after all controllers have reported, so each shared key gets one final value
    // per poll. This bypasses InputSetKeyState, hence the repeated check for codes above 0.
    for (int n = 0; n < kAggregatedButtonCount; ++n)
        if (s_Legacy.buttonKeys[n] > 0)
            input->SetKeyState(s_Legacy.buttonKeys[n], s_Legacy.buttonPressed[n]);
}

int ZelkoGetJoystickCount()
{
    return s_Legacy.initialized ? int(ControllerList().size()) : 0;
}

void ZelkoGetJoystickName(int index, char* buffer, int bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0)
        return;
    const std::vector<ShellControllerRef>& list = ControllerList();
    if (index < 0 || size_t(index) >= list.size())
    {
        snprintf(buffer, size_t(bufferSize), "%s", "unknown");
        return;
    }
    const ShellController& controller = *list[size_t(index)];
    // A vendor name containing "Forwarded" hides the kind of connection, whatever attachedToDevice
    // says.
    const char* connection = controller.vendorName.find("Forwarded") != std::string::npos ? "unknown"
                             : controller.attachedToDevice                                  ? "wired"
                                                                                            : "wireless";
    const char* profile = controller.hasExtendedProfile ? "extended" : "basic";
    // The index counts from 0 but the printed number from 1: index 0, extended and attached, with
    // vendor "Pad", gives "[extended,wired] joystick 1 by Pad".
    snprintf(buffer, size_t(bufferSize), "[%s,%s] joystick %d by %s", profile, connection, index + 1, controller.vendorName.c_str());
}

void GetJoystickNames(dynamic_array<core::string>& names)
{
    names.clear();
    const int count = ZelkoGetJoystickCount();
    for (int i = 0; i < count; ++i)
    {
        // Names longer than 127 characters are cut, since snprintf keeps the last byte for the
        // terminator.
        char name[128];
        memset(name, 0, sizeof(name));
        ZelkoGetJoystickName(i, name, sizeof(name));
        names.push_back(core::string(name));
    }
}

void QuaternionFromToRotation(const float a[3], const float b[3], float out[4])
{
    const float kEpsilon = 1.1920929e-07f;
    const float lengthA = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const float lengthB = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // The identity is stored first, so the early returns for very short or nearly parallel vectors
    // leave a valid rotation.
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (lengthA < kEpsilon || lengthB < kEpsilon)
        return;
    const float u[3] = {a[0] / lengthA, a[1] / lengthA, a[2] / lengthA};
    const float v[3] = {b[0] / lengthB, b[1] / lengthB, b[2] / lengthB};
    const float d = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    if (d >= 0.999999f)
        return;
    if (d < -0.999999f)
    {
        out[2] = 1.0f;
        out[3] = 0.0f;
        return;
    }
    // With unit vectors s is twice the cosine of half the angle, so s / 2 is w and the cross
    // product over s is the axis part. From (1,0,0) to (0,1,0): d = 0, s = 1.414, giving (0, 0,
    // 0.707, 0.707), a quarter turn about z. Opposite vectors would make s almost zero, so they
    // must have returned before this division.
    const float s = std::sqrt(2.0f * (1.0f + d));
    float q[4] = {(u[1] * v[2] - u[2] * v[1]) / s, (u[2] * v[0] - u[0] * v[2]) / s, (u[0] * v[1] - u[1] * v[0]) / s, s / 2.0f};
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int i = 0; i < 4; ++i)
        out[i] = q[i] / length;
}

// Gravity fixes only the tilt: the attitude is the shortest rotation taking the measured gravity
// to (0, 0, -1), so a turn about the gravity direction itself does not show.
void EstimateAttitudeFromGravity(const float gravity[3], double now, float rotationRate[3], float attitude[4])
{
    const float down[3] = {0.0f, 0.0f, -1.0f};
    float q[4];
    QuaternionFromToRotation(gravity, down, q);
    if (!s_Legacy.hasEstimate)
    {
        s_Legacy.lastEstimate[0] = s_Legacy.lastEstimate[1] = s_Legacy.lastEstimate[2] = 0.0f;
        s_Legacy.lastEstimate[3] = 1.0f;
        s_Legacy.hasEstimate = true;
    }
    // Dividing by the squared length, together with the signs in the products below, multiplies by
    // the inverse of the last attitude. The result e is the turn from the last attitude to q; with
    // the identity as last attitude, e equals q.
    float p[4];
    const float* last = s_Legacy.lastEstimate;
    const float lengthSquared = last[0] * last[0] + last[1] * last[1] + last[2] * last[2] + last[3] * last[3];
    for (int i = 0; i < 4; ++i)
        p[i] = last[i] / lengthSquared;
    const float ex = q[0] * p[3] - q[3] * p[0] - q[2] * p[1] + q[1] * p[2];
    const float ey = q[1] * p[3] - q[3] * p[1] - q[0] * p[2] + q[2] * p[0];
    const float ez = q[2] * p[3] - q[3] * p[2] - q[1] * p[0] + q[0] * p[1];
    const float ew = q[3] * p[3] + q[0] * p[0] + q[1] * p[1] + q[2] * p[2];
    const float angleA = std::atan2(2.0f * (ew * ey + ex * ez), 1.0f - 2.0f * (ey * ey + ex * ex));
    const float angleB = std::asin(2.0f * (ew * ex - ey * ez));
    const float angleC = std::atan2(2.0f * (ex * ey + ew * ez), 1.0f - 2.0f * (ex * ex + ez * ez));
    // Two polls at one time have no interval to spread the turn over: no rate rather than an
    // infinite one.
    const double interval = s_Legacy.lastEstimateTime - now;
    const float factor = interval != 0.0 ? float(1.0 / interval) : 0.0f;
    rotationRate[0] = angleA * factor;
    rotationRate[1] = angleB * factor;
    rotationRate[2] = angleC * factor;
    // Stored only now, because the turn above needs the previous attitude and the interval the
    // previous time.
    memcpy(s_Legacy.lastEstimate, q, sizeof(q));
    s_Legacy.lastEstimateTime = now;
    memcpy(attitude, q, sizeof(q));
}

void ResetGameControllerPolling()
{
    s_Legacy = LegacyFeed();
}

// ---- Native controller devices ----

namespace
{
// The notification's content is ignored: connecting and disconnecting both lead to a full
// comparison with the list.
void OnControllersChanged(void* backend, const ShellNotification&)
{
    RefreshGameControllers(*static_cast<NativeInputBackend*>(backend));
}

// Copies bytes because the event is a plain byte buffer, where writing through a typed pointer
// would break aliasing and perhaps alignment rules.
template<class T>
void PutAt(uint8_t* event, size_t offset, T value)
{
    memcpy(event + offset, &value, sizeof(T));
}

// One bit per button sits in the word at offset 24, and the values of buttons 0 to 13 follow as
// floats from offset 28. Button 13 ends at byte 84, where the axes begin, so a higher index may
// set only its bit.
void SetButton(uint8_t* event, int index, const ShellControllerButton& button)
{
    uint32_t bits;
    memcpy(&bits, event + 24, sizeof(bits));
    if (button.pressed)
        bits |= 1u << index;
    else
        bits &= ~(1u << index);
    PutAt<uint32_t>(event, 24, bits);
    if (index < 14)
        PutAt<float>(event, 28 + 4 * size_t(index), button.value);
}

// Four axis floats fill bytes 84 to 99, the end of the 100-byte state: first = 0 writes offsets 84
// and 88, first = 2 writes 92 and 96. The y value keeps its sign here, unlike in the polled feed.
void SetAxisPair(uint8_t* event, int first, float x, float y)
{
    PutAt<float>(event, 84 + 4 * size_t(first), x);
    PutAt<float>(event, 84 + 4 * size_t(first + 1), y);
}

void SetPadButtons(uint8_t* event, const ShellControllerPad& pad)
{
    SetButton(event, 0, pad.up);
    SetButton(event, 1, pad.down);
    SetButton(event, 2, pad.left);
    SetButton(event, 3, pad.right);
}

core::string ControllerCapabilities(bool extended)
{
    JsonWriteTransfer transfer;
    transfer.TransferInt32(extended ? 1 : 0, "controllerType");
    core::string text;
    transfer.OutputToString(text, 0);
    return text;
}

// The keys are the addresses of the controller's own members, the same pointers the change handler
// passes on. state.controller must therefore be set before this call, and the state's reference
// goes with the addresses.
void BuildElementMap(NativeInputBackend& backend, ControllerDeviceState& state)
{
    ShellController& c = *state.controller;
    auto map = [&](const void* element, int32_t kind, int32_t index) { state.elements[element] = ControllerElementMapping{kind, index}; };
    map(&c.a, 0, 12);
    map(&c.x, 0, 10);
    map(&c.b, 0, 13);
    map(&c.y, 0, 11);
    map(&c.leftShoulder, 0, 6);
    map(&c.rightShoulder, 0, 7);
    if (c.hasExtendedProfile)
    {
        map(&c.leftTrigger, 0, 8);
        map(&c.rightTrigger, 0, 9);
    }
    map(&c.dpad, 1, 0);
    if (c.hasExtendedProfile)
    {
        map(&c.leftThumbstick, 3, 4);
        map(&c.rightThumbstick, 3, 5);
    }
    NativeInputBackend* owner = &backend;
    c.valueChangedHandler = [owner](ShellController* controller, const void* element) {
        ApplyControllerElementChange(*owner, controller, element);
    };
}
}

void InitGameControllerSupport(NativeInputBackend& backend)
{
    // Set before the refresh, which otherwise skips the controller list. That first refresh picks
    // up controllers already connected, for which no connect notification would follow.
    backend.hasControllerClass = true;
    RefreshGameControllers(backend);
    NotificationCenter& center = NotificationCenter::Default();
    backend.connectObserver = center.AddObserver("GCControllerDidConnectNotification", &OnControllersChanged, &backend);
    backend.disconnectObserver = center.AddObserver("GCControllerDidDisconnectNotification", &OnControllersChanged, &backend);
}

// Marks and sweeps: all states start unseen, listed controllers are marked or registered, and
// whatever stays unseen is removed. Repeating it with an unchanged list adds and removes nothing.
void RefreshGameControllers(NativeInputBackend& backend)
{
    for (auto& entry : backend.controllerStates)
        entry.second.seen = false;
    if (backend.hasControllerClass)
    {
        for (const ShellControllerRef& controller : ControllerList())
        {
            bool known = false;
            for (auto& entry : backend.controllerStates)
                if (entry.second.controller == controller)
                {
                    entry.second.seen = true;
                    known = true;
                }
            if (known)
                continue;
            DeviceDescriptor descriptor;
            descriptor.interfaceName = "iOS";
            descriptor.type = "iOSGameController";
            descriptor.product = controller->vendorName.empty() ? "Unknown" : controller->vendorName.c_str();
            descriptor.capabilities = ControllerCapabilities(controller->hasExtendedProfile);
            const int id = RegisterNativeDevice(descriptor, nullptr);
            // Must come before the fields are filled in, since it replaces the whole state with a
            // fresh one.
            AddDeviceState(backend, kControllerStateFormat, id);
            ControllerDeviceState& state = backend.controllerStates[id];
            state.controller = controller;
            state.seen = true;
            BuildElementMap(backend, state);
        }
    }
    // Ids are collected first, because erasing from the map inside the loop would invalidate the
    // iterator in use.
    std::vector<int> gone;
    for (const auto& entry : backend.controllerStates)
        if (!entry.second.seen)
            gone.push_back(entry.first);
    for (int id : gone)
    {
        RemoveInputDevice(id);
        ControllerDeviceState& state = backend.controllerStates[id];
        // The controller may outlive its state, so its handler is taken off before the state is
        // erased.
        if (state.controller)
            state.controller->valueChangedHandler = nullptr;
        backend.controllerStates.erase(id);
    }
}

void RemoveGameControllerObservers(NativeInputBackend& backend)
{
    NotificationCenter& center = NotificationCenter::Default();
    // An observer id of 0 means none; clearing both ids below lets a second call skip the removal.
    if (backend.connectObserver != 0)
        center.RemoveObserver(backend.connectObserver);
    if (backend.disconnectObserver != 0)
        center.RemoveObserver(backend.disconnectObserver);
    backend.connectObserver = backend.disconnectObserver = 0;
    // The states go with the backend; their controllers must not call back into it.
    for (auto& entry : backend.controllerStates)
        if (entry.second.controller)
            entry.second.controller->valueChangedHandler = nullptr;
}

void AddDeviceState(NativeInputBackend& backend, uint32_t format, int deviceId)
{
    ZELKO_FAIL_IF_VOID(format != kControllerStateFormat, "Unknown device state: %d", int(format));
    ControllerDeviceState& state = backend.controllerStates[deviceId];
    state = ControllerDeviceState();
    InitInputStateEvent(state.event, uint16_t(kControllerStateSize), uint16_t(deviceId), kControllerStateFormat);
}

// The stored event persists between changes, so each queued event carries the complete state:
// elements that did not change keep their last values. Unknown controllers and unmapped elements
// queue nothing.
void ApplyControllerElementChange(NativeInputBackend& backend, ShellController* controller, const void* element)
{
    ControllerDeviceState* state = nullptr;
    for (auto& entry : backend.controllerStates)
        if (entry.second.controller.get() == controller)
            state = &entry.second;
    if (state == nullptr)
        return;
    const auto found = state->elements.find(element);
    if (found == state->elements.end())
        return;
    const ControllerElementMapping mapping = found->second;
    uint8_t* event = state->event;
    switch (mapping.kind)
    {
        case 0:
            SetButton(event, mapping.index, *static_cast<const ShellControllerButton*>(element));
            break;
        case 1:
            SetPadButtons(event, *static_cast<const ShellControllerPad*>(element));
            break;
        case 2:
        {
            const ShellControllerPad& pad = *static_cast<const ShellControllerPad*>(element);
            SetAxisPair(event, 0, pad.xAxis, pad.yAxis);
            SetPadButtons(event, pad);
            break;
        }
        case 3:
        {
            const ShellControllerPad& stick = *static_cast<const ShellControllerPad*>(element);
            // Index 5, the right thumbstick, fills the second axis pair; the left one, index 4,
            // fills the first.
            SetAxisPair(event, mapping.index == 5 ? 2 : 0, stick.xAxis, stick.yAxis);
            break;
        }
        default:
            ErrorString("Unknown Game Controller event type");
            break;
    }
    QueueInputEvent(event);
}

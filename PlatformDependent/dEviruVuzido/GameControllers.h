#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct NativeInputBackend;
struct ShellController;

// Game controllers for the engine. The legacy feed polls every connected controller once per
// frame (at the end of the touch commit) into the input manager: keys "joystick J button N" and
// the any-joystick keys "joystick button N" for N 0-16, and the axes of joystick J. The native
// path registers each controller as an input device whose 'IGC ' state is queued whenever one of
// its elements changes. Main thread only.

constexpr int kAggregatedButtonCount = 17;

void ZelkoPollGameControllers();
int ZelkoGetJoystickCount();
// "[profile,connection] joystick N by vendor", cut to the buffer's size; "unknown" without a
// controller at the index.
void ZelkoGetJoystickName(int index, char* buffer, int bufferSize);
// The names of every connected controller, for the engine's joystick-name cache.
void GetJoystickNames(dynamic_array<core::string>& names);
// Sets the key of that joystick and button and ORs the press into the any-joystick entry; a
// button outside 0-16 is ignored.
void ReportAggregatedJoystickButton(int joystick, int buttonNum, bool pressed);

// The engine side of the shell's key and axis calls.
int ZelkoKeyCodeForName(const char* name);
void ZelkoSetKeyState(int key, bool pressed);
void ZelkoSetJoystickAxis(int joystick, int axis, float value);
void InputSetKeyState(int key, bool pressed);
void InputSetJoystickAxis(int joystick, int axis, float value);

// The rotation turning a into b, as (x, y, z, w); the identity for vectors too short to turn.
void QuaternionFromToRotation(const float a[3], const float b[3], float out[4]);
// A motion profile without attitude: attitude from gravity and a rotation rate from the change
// since the last estimate, over the time between the two (a zero interval gives a zero rate).
void EstimateAttitudeFromGravity(const float gravity[3], double now, float rotationRate[3], float attitude[4]);
void ResetGameControllerPolling();

// ---- Native controller devices ----
constexpr uint32_t kControllerStateSize = 100;
void InitGameControllerSupport(NativeInputBackend& backend);
void RefreshGameControllers(NativeInputBackend& backend);
void RemoveGameControllerObservers(NativeInputBackend& backend);
// Only format 'IGC ' makes a state; another logs "Unknown device state: %d".
void AddDeviceState(NativeInputBackend& backend, uint32_t format, int deviceId);
// The element changed: updates the controller's state and queues it.
void ApplyControllerElementChange(NativeInputBackend& backend, ShellController* controller, const void* element);

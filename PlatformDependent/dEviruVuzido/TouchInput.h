#pragma once
#include <cstdint>
#include "Platform/Shell/ShellTouches.h"

// The engine's touches and accelerometer samples. Between two frames the shell's touch batches
// update a working table of 128 slots; once per frame ProcessTouchFrame commits it into the frame
// table that scripts and the input manager's mouse emulation read. A touch is reported once with
// each phase it reached (a tap between two commits: Began, then Ended the next frame). The
// accelerometer samples of an input frame collect in a queue of at most 120 events, the newest
// one being GetAcceleration. Main thread only (the acceleration queue also takes a lock).

// The 68-byte public part of a touch slot, copied byte for byte into the managed Touch value.
struct Touch
{
    int32_t fingerId;
    float position[2];
    float rawPosition[2];
    float positionDelta[2];
    float timeDelta;
    int32_t tapCount;
    int32_t phase;
    int32_t type;
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};
static_assert(sizeof(Touch) == 68, "the managed Touch value is 68 bytes");

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4
};

constexpr int kMaxTouches = 128;
constexpr int kIndirectTouchType = 1;

// The four entry points of the view; each applies (changed, all) as one batch.
void ZelkoTouchesBegan(const ShellTouchSet& changed, const ShellTouchSet& all);
void ZelkoTouchesMoved(const ShellTouchSet& changed, const ShellTouchSet& all);
void ZelkoTouchesEnded(const ShellTouchSet& changed, const ShellTouchSet& all);
void ZelkoTouchesCancelled(const ShellTouchSet& changed, const ShellTouchSet& all);
void UpdateTouchesFromEvent(const ShellTouchSet& changed, const ShellTouchSet& all);

// The per-frame commit, then the input manager's touch processing and the controller poll.
void ProcessTouchFrame();
// Input frame 1, both tables emptied, the acceleration events cleared.
void ResetInputFrame();
void ResetTouchTables();
unsigned GetTouchCount();
// False, copying nothing, for an index not below the count.
bool GetTouch(unsigned index, Touch* out);
// Frame touches neither ended nor cancelled and not indirect.
int GetActiveTouchCount();
uint32_t GetInputFrame();
bool IsMultiTouchEnabled();
bool IsTouchPressureSupported();
bool IsLegacyTouchInputEnabled();

// Views whose touches are special: kind 1 locates them in the main view, kind 0 ignores them,
// any other kind makes the view ordinary again.
void ZelkoSetViewTouchHandling(ShellView* view, int kind);
void SetViewTouchHandling(ShellView* view, int kind);
// A point of the view (in points, origin top-left) in screen pixels, origin bottom-left.
void ViewPointToScreen(const float point[2], const ShellView* view, float out[2]);

// Bring-up from the graphics start: the native backend when the player setting asks for it, then
// the legacy touches unless "disableOldInputManagerSupport" is set. Shutdown undoes both.
void InitPlatformInput();
void ShutdownPlatformInput();
void InputOnResume();

// ---- Accelerometer ----
struct AccelerationEvent
{
    float x, y, z;
    float deltaTime;
};
constexpr int kMaxAccelerationEvents = 120;

void ZelkoQueueAccelerationEvent(float x, float y, float z, double timestamp);
void AppendAccelerationEvent(float x, float y, float z, double timestamp);
void ClearAccelerationEvents();
// The newest sample, (0, 0, 0) after a clear.
void GetAcceleration(float out[3]);
int GetAccelerationEventCount();
// False for an index outside the queue.
bool GetAccelerationEvent(int index, AccelerationEvent* out);

// ---- Gyroscope state ----
struct GyroState
{
    float rotationRate[3];
    float rotationRateUnbiased[3];
    float gravity[3];
    float userAcceleration[3];
    float attitude[4];
};
void ZelkoSetGyroRotationRate(int index, float x, float y, float z);
void ZelkoSetGyroRotationRateUnbiased(int index, float x, float y, float z);
void ZelkoSetGravity(int index, float x, float y, float z);
void ZelkoSetUserAcceleration(int index, float x, float y, float z);
void ZelkoSetAttitude(int index, float x, float y, float z, float w);
const GyroState& GetGyroState();

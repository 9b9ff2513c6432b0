#pragma once
#include <cstdint>

// The touches and the accelerometer sample that the shell publishes for the engine. The touch
// table is rebuilt on the main thread once per frame before the player loop; the acceleration
// sample is stored by the sensor feed and read by the engine, both on the main thread.

// The 68-byte touch record, copied byte for byte into the managed Touch value.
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

constexpr int kMaxPublishedTouches = 128;
constexpr int kIndirectTouchType = 1;

// Replaces the published table with the first min(count, 128) touches.
void PublishTouches(const Touch* touches, int count);
void ResetTouches();
int GetTouchCount();
// Copies entry `index`; false for an index outside the published count.
bool CopyPublishedTouch(int index, Touch* destination);
// Touches neither ended nor cancelled and not indirect.
int GetActiveTouchCount();

// Stores (x, y, z) as the latest sample; the timestamp is in seconds.
void ZelkoQueueAccelerationEvent(float x, float y, float z, double timestamp);
// The last stored sample, (0, 0, 0) before the first one and after ResetAcceleration.
void GetLatestAcceleration(float out[3]);
void ResetAcceleration();

#include "PlatformDependent/dEviruVuzido/TouchInput.h"
#include <cstring>

namespace
{
struct PublishedTouches
{
    int32_t count;
    Touch entries[kMaxPublishedTouches];
};
PublishedTouches s_Touches;

struct AccelerationSample
{
    float value[3];
    double timestamp;
    bool hasSample;
};
AccelerationSample s_Acceleration;
}

void PublishTouches(const Touch* touches, int count)
{
    if (count < 0)
        count = 0;
    if (count > kMaxPublishedTouches)
        count = kMaxPublishedTouches;
    if (count > 0)
        memcpy(s_Touches.entries, touches, sizeof(Touch) * size_t(count));
    s_Touches.count = count;
}

void ResetTouches()
{
    s_Touches.count = 0;
}

int GetTouchCount()
{
    return s_Touches.count;
}

bool CopyPublishedTouch(int index, Touch* destination)
{
    if (index < 0 || index >= s_Touches.count)
        return false;
    memcpy(destination, &s_Touches.entries[index], sizeof(Touch));
    return true;
}

int GetActiveTouchCount()
{
    int active = 0;
    for (int i = 0; i < s_Touches.count; ++i)
    {
        const Touch& touch = s_Touches.entries[i];
        if (touch.phase != kTouchEnded && touch.phase != kTouchCanceled && touch.type != kIndirectTouchType)
            ++active;
    }
    return active;
}

void ZelkoQueueAccelerationEvent(float x, float y, float z, double timestamp)
{
    s_Acceleration.value[0] = x;
    s_Acceleration.value[1] = y;
    s_Acceleration.value[2] = z;
    s_Acceleration.timestamp = timestamp;
    s_Acceleration.hasSample = true;
}

void GetLatestAcceleration(float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = s_Acceleration.hasSample ? s_Acceleration.value[i] : 0.0f;
}

void ResetAcceleration()
{
    s_Acceleration = AccelerationSample();
}

// Internal calls of the managed Time class over the time manager. All static, main thread only.
// Before the global managers are loaded there is no time manager: the getters answer 0 and the
// setter does nothing.
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
float Time_get_time()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
}

float Time_get_deltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

float Time_get_fixedDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
}

// The time manager refuses a negative scale with its own error.
void Time_set_timeScale(float value)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetTimeScale(value);
}

int32_t Time_get_frameCount()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

float Time_get_realtimeSinceStartup()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? static_cast<float>(time->GetRealtimeSinceStart()) : 0.0f;
}
}

void Register_Time_get_time()
{
    RegisterInternalCall("ZelkoEngine.Time::get_time", &Time_get_time);
}

void Register_Time_get_deltaTime()
{
    RegisterInternalCall("ZelkoEngine.Time::get_deltaTime", &Time_get_deltaTime);
}

void Register_Time_get_fixedDeltaTime()
{
    RegisterInternalCall("ZelkoEngine.Time::get_fixedDeltaTime", &Time_get_fixedDeltaTime);
}

void Register_Time_set_timeScale()
{
    RegisterInternalCall("ZelkoEngine.Time::set_timeScale", &Time_set_timeScale);
}

void Register_Time_get_frameCount()
{
    RegisterInternalCall("ZelkoEngine.Time::get_frameCount", &Time_get_frameCount);
}

void Register_Time_get_realtimeSinceStartup()
{
    RegisterInternalCall("ZelkoEngine.Time::get_realtimeSinceStartup", &Time_get_realtimeSinceStartup);
}

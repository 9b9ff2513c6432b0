/*
 * Turns readings of one replaceable time source into game time. AdvanceFrame moves the frame
 * channel once per frame, and TryFixedStep then moves the fixed channel towards it, one step per
 * call, until it returns false. m_ActiveChannel is a copy and not a pointer, so code that changes
 * a channel has to copy it again or readers of the current time keep the old values. RestartClocks
 * zeroes the clocks and must follow any change of time source, because the stored origins are
 * readings of that source.
 */
#include "Runtime/Misc/TimeManager.h"
#include <cmath>
#include <cstring>
#include "Platform/Shell/HeadlessClock.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI TimeManager::s_TypeRecord;

namespace
{
constexpr float kDefaultFixedTimestep = 0.02f;
constexpr float kDefaultMaximumAllowedTimestep = 0.33333334f;
constexpr float kDefaultMaximumParticleTimestep = 0.03f;
constexpr float kMinimumFixedTimestep = 0.0001f;
constexpr float kMaximumFixedTimestep = 10.0f;
// The nominal frame of a first frame after a restart or a pause.
constexpr float kNominalFrameStep = 0.02f;
// The step of a frame whose clock stood still or ran backwards.
constexpr float kMinimumFrameStep = 0.00001f;

void ClearChannel(TimeChannel& channel)
{
    memset(&channel, 0, sizeof(channel));
}
}

TimeManager::TimeManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    ClearChannel(m_FixedChannel);
    ClearChannel(m_FrameChannel);
    ClearChannel(m_ActiveChannel);
    m_HoldNextFrame = false;
    m_StepAfterPause = false;
    m_ForceFirstFixedStep = false;
    m_FrameCount = 0;
    m_FrameStamp = 0;
    m_FrameTimeOrigin = 0.0;
    m_RealtimeOrigin = 0.0;
    m_SceneLoadOffset = 0.0;
    m_InFixedStep = false;
    // With the scale and the frame limit both zero, game time stands still until Reset or a
    // transfer supplies the settings.
    m_TimeScale = 0.0f;
    m_MaximumAllowedTimestep = 0.0f;
    m_MaximumParticleTimestep = 0.0f;
    // Both the source and the fixed step must be in place before RestartClocks, which calls Now()
    // and divides by the step.
    m_TimeSource = &GetTimeSinceStartup;
    m_FixedChannel.deltaTime = kDefaultFixedTimestep;
    RestartClocks();
}

void TimeManager::Reset()
{
    Super::Reset();
    // Only settings are restored here; the current times are left alone, and the inverse of the
    // step is rebuilt in OnAfterLoad or RestartClocks.
    m_FixedChannel.deltaTime = kDefaultFixedTimestep;
    m_TimeScale = 1.0f;
    m_MaximumAllowedTimestep = kDefaultMaximumAllowedTimestep;
    m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
}

void TimeManager::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // Only the step itself is transferred, so its derived values are rebuilt here: a step of 0.02
    // gives an inverse of 50. CheckConsistency keeps the step at 0.0001 or more, which keeps this
    // division finite.
    m_FixedChannel.invDeltaTime = 1.0f / m_FixedChannel.deltaTime;
    m_FixedChannel.smoothDeltaTime = m_FixedChannel.deltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Written so that a NaN read from a file fails every test and takes the bound.
    float& fixedStep = m_FixedChannel.deltaTime;
    // The step is bounded first because it is the floor of the two limits below. A stored step of
    // 0 becomes 0.0001; a maximum of 0.01 beside a step of 0.02 becomes 0.02.
    if (!(fixedStep >= kMinimumFixedTimestep))
        fixedStep = kMinimumFixedTimestep;
    else if (fixedStep > kMaximumFixedTimestep)
        fixedStep = kMaximumFixedTimestep;
    if (!(m_MaximumAllowedTimestep >= fixedStep))
        m_MaximumAllowedTimestep = fixedStep;
    if (!(m_MaximumParticleTimestep >= fixedStep))
        m_MaximumParticleTimestep = fixedStep;
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fixed channel's deltaTime is itself the stored setting, so anything that overwrites it
    // changes the project's fixed step as well.
    transfer.Transfer(m_FixedChannel.deltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumAllowedTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(TimeManager)

void TimeManager::RestartClocks()
{
    const float fixedStep = m_FixedChannel.deltaTime;
    m_FixedChannel.curTime = m_FixedChannel.prevTime = m_FixedChannel.realTime = 0.0;
    m_FixedChannel.unscaledDeltaTime = fixedStep;
    m_FixedChannel.invDeltaTime = 1.0f / fixedStep;

    m_FrameChannel.curTime = m_FrameChannel.prevTime = m_FrameChannel.realTime = 0.0;
    m_FrameChannel.deltaTime = kNominalFrameStep;
    m_FrameChannel.unscaledDeltaTime = kNominalFrameStep;
    m_FrameChannel.invDeltaTime = 50.0f;
    m_FrameChannel.smoothDeltaTime = 0.0f;
    m_FrameChannel.smoothingWeight = 0.0f;

    m_ActiveChannel = m_FrameChannel;
    // After a restart the first AdvanceFrame leaves game time at 0, the second adds the nominal
    // 0.02 times the scale whatever the clock says, and measured frames begin with the third.
    m_HoldNextFrame = m_StepAfterPause = m_ForceFirstFixedStep = true;
    m_FrameCount = m_FrameStamp = 0;
    m_FrameTimeOrigin = m_RealtimeOrigin = Now();
    m_SceneLoadOffset = 0.0;
}

void TimeManager::AdvanceFrame()
{
    ++m_FrameCount;
    ++m_FrameStamp;

    const double now = Now();
    // Real time is brought up to date before the early return below, so the frame after a held one
    // does not count the held frame's wait again in its unscaled delta.
    const double real = now - m_RealtimeOrigin;
    m_FrameChannel.unscaledDeltaTime = float(real - m_FrameChannel.realTime);
    m_FrameChannel.realTime = real;

    if (m_HoldNextFrame)
    {
        m_HoldNextFrame = false;
        return;
    }

    const double cur = m_FrameChannel.curTime;
    const float scale = m_TimeScale;
    double t;
    if (m_StepAfterPause)
    {
        t = cur + float(scale * kNominalFrameStep);
    }
    else
    {
        // The origin was last set to that frame's clock reading minus its game time, so this
        // difference is the real time since the last advanced frame, at any scale.
        const double elapsed = (now - m_FrameTimeOrigin) - cur;
        // With cur at 5, a limit of 0.333 and a scale of 1, a two-second stall gives t = 5.333.
        // The limit applies to real time before scaling, so at scale 2 the same frame advances by
        // 0.667.
        if (elapsed > m_MaximumAllowedTimestep)
            t = cur + float(m_MaximumAllowedTimestep * scale);
        else if (elapsed < double(kMinimumFrameStep))
            t = cur + float(scale * kMinimumFrameStep);
        else if (std::fabs(scale - 1.0f) <= 0.000001f)
            // Measured from the origin rather than summed, so frame time never drifts from real time.
            t = now - m_FrameTimeOrigin;
        else
            t = cur + float(float(elapsed) * scale);
    }

    TimeChannel& frame = m_FrameChannel;
    const float d = float(t - cur);
    // A paused game has d = 0, so the inverse falls back to 1 instead of dividing by zero.
    frame.invDeltaTime = d > kMinimumFrameStep ? 1.0f / d : 1.0f;
    // The weight runs 0.2, 0.36, 0.488 and on towards 1, so f runs 1, 0.56, 0.41 and on towards
    // 0.2. The first delta is thus taken whole, and later ones blend into a running average
    // without a bias towards the initial zero.
    frame.smoothingWeight = frame.smoothingWeight * 0.8f + 0.2f;
    const float f = 0.2f / frame.smoothingWeight;
    frame.smoothDeltaTime = d * f + frame.smoothDeltaTime * (1.0f - f);
    frame.prevTime = cur;
    frame.curTime = t;
    frame.deltaTime = d;

    m_ActiveChannel = m_FrameChannel;
    // Rebasing the origin drops the time cut off by the limit or changed by the scale; otherwise
    // the next frame would try to catch up on it.
    m_FrameTimeOrigin = now - t;
    if (m_StepAfterPause)
    {
        m_StepAfterPause = false;
        // The nominal step is not a measurement, so clearing the weight lets the next measured
        // delta replace it in the average entirely.
        frame.smoothingWeight = 0.0f;
    }
}

bool TimeManager::TryFixedStep()
{
    const float fixedStep = m_FixedChannel.deltaTime;
    const bool due = m_FixedChannel.curTime + double(fixedStep) <= m_FrameChannel.curTime;
    // The forced first step runs at the fixed clock's present time without advancing it. With a
    // step of 0.02 and frame time at 0.05, calls after a restart run steps at 0, 0.02 and 0.04,
    // then return false because 0.06 is past the frame.
    if (!due && !m_ForceFirstFixedStep)
    {
        m_ActiveChannel = m_FrameChannel;
        m_InFixedStep = false;
        return false;
    }

    m_FixedChannel.prevTime = m_FixedChannel.curTime;
    if (!m_ForceFirstFixedStep)
        m_FixedChannel.curTime += fixedStep;
    if (m_TimeScale != 0.0f)
    {
        // Maps the fixed time back to real time: with frame time 5 at real time 10, fixed time
        // 4.98 and scale 0.5, the step lies at 9.96. At scale 0 there is no such mapping, so the
        // previous real values stay.
        const double r = m_FrameChannel.realTime + (m_FixedChannel.curTime - m_FrameChannel.curTime) / m_TimeScale;
        m_FixedChannel.unscaledDeltaTime = float(r - m_FixedChannel.realTime);
        m_FixedChannel.realTime = r;
    }
    m_ActiveChannel = m_FixedChannel;
    m_InFixedStep = true;
    m_ForceFirstFixedStep = false;
    return true;
}

bool TimeManager::IsFixedStepPending() const
{
    return m_FixedChannel.curTime + double(m_FixedChannel.deltaTime) <= m_FrameChannel.curTime || m_ForceFirstFixedStep;
}

void TimeManager::OnSceneLoaded()
{
    m_SceneLoadOffset = -m_FrameChannel.curTime;
    // The held frame and the nominal one after it keep the duration of the load out of game time.
    m_HoldNextFrame = m_StepAfterPause = true;
}

void TimeManager::SetTimeScale(float scale)
{
    // A NaN scale would turn every later time into NaN, so it is refused like a negative one.
    ZELKO_FAIL_IF_VOID(!(scale >= 0.0f), "Time.timeScale is out of range. The value cannot be less than %.1f", 0.0);
    m_TimeScale = scale;
}

double TimeManager::GetRealtimeSinceStart() const
{
    return Now() - m_RealtimeOrigin;
}

void TimeManager::SetFixedTime(double time)
{
    // Only curTime changes; prevTime and the deltas keep their values. The active copy is
    // refreshed only if it mirrors this clock.
    m_FixedChannel.curTime = time;
    if (m_InFixedStep)
        m_ActiveChannel = m_FixedChannel;
}

void TimeManager::SetFrameTime(double time)
{
    m_FrameChannel.curTime = time;
    if (!m_InFixedStep)
        m_ActiveChannel = m_FrameChannel;
}

void TimeManager::SetIsInFixedStep(bool fixedStep)
{
    m_InFixedStep = fixedStep;
    m_ActiveChannel = fixedStep ? m_FixedChannel : m_FrameChannel;
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}

namespace
{
// Delayed calls read the player's clock through this call, installed before main.
const RunBeforeMain s_DelayedCallClockInstaller([] {
    // The hook looks the manager up at each reading, so it can be installed before a manager
    // exists, but one must exist by the time a clock is read.
    GetDelayedCallManagerHooks().readClock = [](DelayedCallClock& clock) {
        const TimeManager& time = GetTimeManager();
        clock.curTime = time.GetCurTime();
        clock.fixedTime = time.GetFixedTime();
        clock.frameTime = time.GetFrameTime();
        clock.frameCount = time.GetFrameCount();
    };
});
}

TimeManager* GetTimeManagerPtr()
{
    return dynamic_pptr_cast<TimeManager>(GetManagerFromTable(kTimeManagerSlot));
}

void TimeManager::RegisterClass()
{
    RegisterObjectClassOf<TimeManager>("TimeManager", "", "Core", 5, kClassFlagNone);
}

void InstallHeadlessClock()
{
    // The order matters: the headless clock is reset, then made the source, and only then are the
    // origins read from it. Without a manager only the clock is reset.
    ResetHeadlessClock();
    if (TimeManager* time = GetTimeManagerPtr())
    {
        time->SetTimeSource(&GetHeadlessClockTime);
        time->RestartClocks();
    }
}

/*
 * Runs one clip's playback: time, wrapping, weight fades and the moments at which its events fire.
 * UpdateTime is the step: it advances the time, fires the events passed, stores the wrapped time
 * and ends in UpdateFading, whose true result means that a fade has just stopped the state.
 * Changes of time, wrap mode, speed and weight go through setters that keep the wrapped time, the
 * end time and the event cursor in line. The state is also a node in its clip's ring of users,
 * through which clip changes reach it, and it may own a managed wrapper that points back to it.
 */
#include "Runtime/Animation/AnimationState.h"
#include <cmath>
#include <limits>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

namespace
{
// The managed wrapper keeps the native state's address as its first field.
void*& WrapperPointer(ScriptingObjectPtr wrapper)
{
    return *reinterpret_cast<void**>(UnboxScriptingObject(wrapper));
}

int SignOf(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// floor with negative values taken by truncating value - 0.99999994, as the cycle count does.
int64_t FloorToInt64(double value)
{
    // Infinity and NaN have no integer value, so they count as 0. Among negatives, -0.5 and -1.0
    // both give -1, and -1.5 gives -2.
    if (!std::isfinite(value))
        return 0;
    if (value >= 0.0)
        return int64_t(value);
    return int64_t(value - 0.99999994);
}

constexpr float kFadeCompareEpsilon = 0.0001f;
constexpr float kMinimumFadeLength = 0.001f;
// Just above the blending's minimum weight: a state applied once more after it stopped.
constexpr float kStoppedPoseWeight = 0.0001001f;
}

AnimationState::~AnimationState()
{
    // The clip's ring must not keep a node inside a destroyed state. The wrapper's pointer is
    // cleared before the handle is released, so managed code still holding the wrapper gets null
    // from FromScriptingObject.
    UnlinkFromClip();
    if (ScriptingObjectPtr wrapper = m_ScriptingObject.Resolve())
        WrapperPointer(wrapper) = nullptr;
    m_ScriptingObject.Release();
}

void AnimationState::LinkToClip(AnimationClip* clip)
{
    UnlinkFromClip();
    if (clip == nullptr)
        return;
    // The users form a circular list whose head lives in the clip. The new node goes right after
    // the head, and both neighbours must be updated before the ring is whole again.
    ClipUserNode& head = clip->GetClipUsers();
    m_ClipUser.previous = &head;
    m_ClipUser.next = head.next;
    head.next->previous = &m_ClipUser;
    head.next = &m_ClipUser;
}

void AnimationState::UnlinkFromClip()
{
    if (m_ClipUser.previous != nullptr && m_ClipUser.next != nullptr)
    {
        m_ClipUser.previous->next = m_ClipUser.next;
        m_ClipUser.next->previous = m_ClipUser.previous;
    }
    // Null links mark the node as unlinked, so a second call does nothing.
    m_ClipUser.previous = nullptr;
    m_ClipUser.next = nullptr;
}

void AnimationState::ClipUsersChanged(AnimationClip* clip, ClipUserNode& users)
{
    // A state's rebinding touches only itself, so the walk may read the next link first.
    for (ClipUserNode* node = users.next; node != nullptr && node != &users;)
    {
        ClipUserNode* next = node->next;
        // Only the head is a plain node without a state behind it, so the loop has to end there
        // before the cast.
        static_cast<ClipUser*>(node)->state->OnClipChanged(clip);
        node = next;
    }
}

void AnimationState::Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, bool isClone, double globalTime)
{
    m_Clip = clip;
    LinkToClip(clip);
    SetFlag(kIsClone, isClone);
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_ClipStart = range.first;
        m_ClipStop = range.second;
        m_Name = name;
        SetFlag(kHasEvents, !clip->GetEvents().empty());
    }
    m_BlendMode = 0;
    m_Weight = 0.0f;
    m_WrappedTime = 0.0f;
    m_Time = 0.0;
    m_FadeLength = 0.0f;
    m_EventCursor = -1;
    m_LastUpdateTime = globalTime;
    m_Layer = 0;
    m_Speed = 1.0f;
    // Keeps the three flags that describe the clip and its origin, two of which may just have been
    // set above, and drops all playback flags such as enabled and fading.
    m_Flags = uint16_t((m_Flags & (kOwnsCurves | kHasEvents | kIsClone)) | kEventResync);
    // Comes after the clip range and speed are set, because it wraps the time and works out the
    // end time from them.
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0f);
    SetEventCursorState(kEventResync);
    m_DirtyMask = 3;
}

double AnimationState::GetGlobalTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

void AnimationState::SetEnabled(bool enabled)
{
    SetEnabled(enabled, GetGlobalTime());
}

void AnimationState::SetEnabled(bool enabled, double globalTime)
{
    // Restarts the clock only on the change from disabled to enabled. A state disabled at 10 s and
    // enabled at 15 s would otherwise take the five seconds between as one step.
    if (enabled && !IsEnabled())
        m_LastUpdateTime = globalTime;
    SetFlag(kEnabled, enabled);
}

void AnimationState::Stop()
{
    // Must be tested before the enabled flag is cleared below; a state that wasn't running isn't
    // marked for destruction.
    if ((m_Flags & kEnabled) != 0 && (m_Flags & kAutoCleanup) != 0)
        m_Flags |= kDestroyPending;
    m_Flags &= uint16_t(~(kEnabled | kFading | kStopWhenFaded));
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0f);
    SetEventCursorState(kEventResync);
}

void AnimationState::ApplySnapshot(bool enabled, float weight, float time)
{
    SetEnabled(enabled);
    m_Weight = weight;
    m_Time = time;
    m_WrappedTime = WrapTime(time);
    // The event cursor belongs to the old time, so it has to be found again after a jump.
    SetEventCursorState(kEventResync);
}

void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(time);
    SetEventCursorState(kEventResync);
}

// Finds the time at which playback ends, which is the clip's start when playing backwards. Modes
// that hold or repeat have no end, so they get an infinity in the direction of play. It depends on
// the wrap mode and the sign of the speed, whose setters call it.
void AnimationState::UpdateEndTime()
{
    const bool forward = m_Speed >= 0.0f;
    if (m_WrapMode == kWrapDefault || m_WrapMode == kWrapClamp)
        m_EndTime = forward ? m_ClipStop : m_ClipStart;
    else
        m_EndTime = forward ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

void AnimationState::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(float(m_Time));
    UpdateEndTime();
}

int64_t AnimationState::GetPingPongCycle(double time) const
{
    const double length = ClipLength();
    // A clip without length has one cycle.
    if (!(length > 0.0))
        return 0;
    // Even cycles run from start to stop and odd ones back again. For a clip from 0 to 2, time 5
    // lies in cycle 2, and time -1 in cycle -1, which is odd.
    return FloorToInt64((time - m_ClipStart) / length);
}

void AnimationState::SetSpeed(float speed)
{
    const uint16_t cursor = GetEventCursorState();
    if (cursor != kEventPaused)
    {
        // The sign is compared with the old speed, so m_Speed may be replaced only after this.
        // Going to or from 0 counts as a change too.
        if (SignOf(speed) != SignOf(m_Speed))
        {
            SetEventCursorState(kEventResync);
        }
    }
    else if (speed != 0.0f)
    {
        bool forward = speed > 0.0f;
        // In an odd ping-pong cycle the clip runs against the sign of the speed, so the cursor
        // must move the other way.
        if (m_WrapMode == kWrapPingPong && (GetPingPongCycle(m_Time) & 1) != 0)
            forward = !forward;
        SetEventCursorState(0);
        // A paused cursor leaves the entry it stands on by one step in the direction of play.
        m_EventCursor += forward ? 1 : -1;
    }
    m_Speed = speed;
    UpdateEndTime();
}

void AnimationState::FadeTo(float targetWeight, float fadeLength, bool stopWhenFaded)
{
    const float speed = fadeLength > kMinimumFadeLength ? (targetWeight - m_Weight) / fadeLength
                                                        : (targetWeight - m_Weight) * kImmediateFadeSpeed;
    const bool running = (m_Flags & kFading) != 0;
    // Keeps a running fade that heads for the same target faster. When a caller repeats a fade
    // from 0 to 1 over 0.5 s, the speed starts at 2; at weight 0.5 the new speed would be only 1,
    // and repeated calls would stretch the fade without end.
    const bool keep = running && std::fabs(m_TargetWeight - targetWeight) <= kFadeCompareEpsilon && std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keep)
        m_FadeSpeed = speed;
    // When the weight is already at the target, the speed comes out as 0. AdvanceFade would then
    // never see the weight pass the target, and a requested stop would never happen.
    if (std::fabs(m_FadeSpeed) <= kFadeCompareEpsilon)
        m_FadeSpeed = kImmediateFadeSpeed;
    m_TargetWeight = targetWeight;
    m_Flags &= uint16_t(~(kFading | kStopWhenFaded | kEndFadeStarted));
    SetFlag(kStopWhenFaded, stopWhenFaded);
    m_Flags |= kFading;
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    m_Flags &= uint16_t(~(kFading | kStopWhenFaded | kEndFadeStarted));
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

// Moves the weight by one step and returns true only when the finished fade also stopped the
// state. Passing the target sets the weight exactly to it, and force ends the fade at once.
bool AnimationState::AdvanceFade(bool force, float deltaTime)
{
    m_Weight += m_FadeSpeed * deltaTime;
    const bool completed = force || (m_FadeSpeed > 0.0f && m_Weight > m_TargetWeight) || (m_FadeSpeed <= 0.0f && m_Weight < m_TargetWeight);
    if (!completed)
        return false;
    m_Weight = m_TargetWeight;
    m_Flags &= uint16_t(~(kFading | kEndFadeStarted));
    if ((m_Flags & kStopWhenFaded) == 0)
        return false;
    // Saved before Stop rewinds the wrapped time, so the pose at the end of the fade can still be
    // applied through BeginStoppedPose.
    m_StopWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

bool AnimationState::UpdateFading(float deltaTime)
{
    if ((m_Flags & kEndFadeStarted) == 0 && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapClamp))
    {
        // Measures how far the time is past the point where the closing fade begins, in the
        // direction of play. With an end at 2, a fade length of 0.5 and a time of 1.6, that is
        // 0.1.
        const double over = m_Speed >= 0.0f ? m_Time - (double(m_EndTime) - m_FadeLength) : (double(m_EndTime) + m_FadeLength) - m_Time;
        const float past = float(over);
        if (past > 0.0f)
        {
            FadeTo(0.0f, m_FadeLength, true);
            // Set after FadeTo, which clears this flag; it keeps later steps from starting the
            // closing fade again.
            m_Flags |= kEndFadeStarted;
            // Advances the fade by the time already missed. Without a fade length the state stops
            // here at once.
            const bool stopped = AdvanceFade(m_FadeLength == 0.0f, past);
            if ((m_Flags & kFading) != 0)
                return AdvanceFade(false, deltaTime);
            return stopped;
        }
    }
    if ((m_Flags & kFading) != 0)
        return AdvanceFade(false, deltaTime);
    return false;
}

// Clamp (1) and clamp-forever (8) hold the time inside the clip's range, loop (2) repeats it and
// ping-pong (4) mirrors it; every other mode leaves it as it is. A clip without length wraps to
// its start.
float AnimationState::WrapTime(float t) const
{
    const float s = m_ClipStart;
    const float e = m_ClipStop;
    // The stop itself is not inside the range: at exactly that time, a loop gives the start while
    // ping-pong and clamping give the stop.
    if (t < e && s <= t)
        return t;
    const float length = e - s;
    switch (m_WrapMode)
    {
        case kWrapClamp:
        case kWrapClampForever:
            return t >= e ? e : s;
        case kWrapLoop:
            if (!(length > 0.0f))
                return s;
            return s + ((t - s) - length * std::floor((t - s) / length));
        case kWrapPingPong:
        {
            if (!(length > 0.0f))
                return s;
            const float u = t - s;
            // Folds the time over two lengths, so it rises and then falls. For a clip from 0 to 2,
            // time 2.5 gives 2 - |2.5 - 2| = 1.5.
            return s + (length - std::fabs((u - 2.0f * length * std::floor(u / (2.0f * length))) - length));
        }
        default:
            return t;
    }
}

bool AnimationState::UpdateTime(Animation* owner, double globalTime)
{
    // The difference is taken in double before narrowing, so a large global time doesn't cost the
    // step its precision.
    const float deltaTime = float(globalTime - m_LastUpdateTime);
    m_LastUpdateTime = globalTime;
    const float step = deltaTime * m_Speed;
    // A state with no step in time fires no events, but its weight still fades.
    if (step == 0.0f)
        return UpdateFading(deltaTime);

    const double oldTime = m_Time;
    m_Time += step;
    const float candidate = m_WrappedTime + step;
    // Remembered to notice, at the end, whether an event changed the time.
    const float w0 = m_WrappedTime;
    const bool forward = m_Speed >= 0.0f;
    const bool events = (m_Flags & kHasEvents) != 0;
    const float s = m_ClipStart;
    const float e = m_ClipStop;
    const float length = e - s;
    const float t = float(m_Time);
    const int32_t eventCount = m_Clip != nullptr ? int32_t(m_Clip->GetEvents().size()) : 0;
    float next = candidate;
    switch (m_WrapMode)
    {
        case kWrapDefault:
            if (events)
                FireEventsUpTo(*this, forward, owner, false, next, s, s);
            break;
        case kWrapClamp:
        case kWrapClampForever:
            next = m_Time < s ? s : (m_Time > e ? e : float(m_Time));
            if (events)
                FireEventsUpTo(*this, forward, owner, false, t, s, s);
            break;
        case kWrapLoop:
        {
            const double l = length;
            const double looped = l > 0.0 ? double(s) + ((m_Time - s) - l * std::floor((m_Time - s) / l)) : double(s);
            if (candidate >= e)
            {
                // For a clip from 0 to 2 at 1.75 with a step of 0.5, the time becomes 2.25 and
                // wraps to 0.25. Events are fired up to the stop first, then from the first event
                // up to 0.25. The last arguments are the unwrapped times at which the old and the
                // new cycle start, here 0 and 2.
                next = float(looped);
                // A clip without length has nothing to loop over: its events fire once a step.
                if (events && FireEventsUpTo(*this, forward, owner, false, e, s, t - (next - s) - length) && length > 0.0f)
                {
                    m_EventCursor = 0;
                    SetEventCursorState(0);
                    FireEventsUpTo(*this, forward, owner, false, next, s, t - (next - s));
                }
            }
            else if (candidate < s)
            {
                next = float(looped);
                if (events && FireEventsUpTo(*this, forward, owner, false, s, s, t + (e - next)) && length > 0.0f)
                {
                    // Playing backwards enters the previous cycle from its stop, so the cursor
                    // starts at the last event.
                    m_EventCursor = eventCount - 1;
                    SetEventCursorState(0);
                    FireEventsUpTo(*this, forward, owner, false, next, s, t + (e - next) - length);
                }
            }
            else if (events)
                FireEventsUpTo(*this, forward, owner, false, next, s, t - (next - s));
            break;
        }
        case kWrapPingPong:
        {
            next = WrapTime(t);
            const int64_t k0 = GetPingPongCycle(oldTime);
            const int64_t k1 = GetPingPongCycle(m_Time);
            const bool even = (k1 & 1) == 0;
            // True when the clip itself runs towards its stop: an even cycle played forwards or an
            // odd one played backwards.
            const bool direction = (even && forward) || (!even && !forward);
            if (!events)
                break;
            if (k0 == k1)
                FireEventsUpTo(*this, direction, owner, false, next, s, t - (next - s));
            else if (!direction)
            {
                // Turned at the clip's stop.
                const float originTime = forward ? t - (e - next) : t + (e - next);
                if (FireEventsUpTo(*this, true, owner, !forward, e, e, originTime))
                {
                    const dynamic_array<AnimationEvent>& list = m_Clip->GetEvents();
                    m_EventCursor = eventCount - 1;
                    // An event exactly at the stop belongs to the run up to the turn, so the way
                    // back starts one entry earlier and doesn't fire it twice.
                    if (eventCount > 0 && list[eventCount - 1].time == e)
                        m_EventCursor = eventCount - 2;
                    SetEventCursorState(0);
                    FireEventsUpTo(*this, false, owner, forward, next, s, originTime);
                }
            }
            else
            {
                // Turned at the clip's start.
                const float originTime = forward ? t - (next - s) : t + (next - s);
                if (FireEventsUpTo(*this, false, owner, forward, s, s, originTime))
                {
                    const dynamic_array<AnimationEvent>& list = m_Clip->GetEvents();
                    m_EventCursor = 0;
                    // The same rule at the start: an event there belongs to the run down to the
                    // turn.
                    if (eventCount > 0 && list[0].time == s)
                        m_EventCursor = 1;
                    SetEventCursorState(0);
                    FireEventsUpTo(*this, true, owner, !forward, next, e, originTime);
                }
            }
            break;
        }
        default:
            ErrorString("Unknown wrapMode");
            break;
    }
    // If an event's handler moved the wrapped time, for example through SetTime, that value wins
    // over the one computed before the events fired.
    if (m_WrappedTime == w0)
        m_WrappedTime = next;
    return UpdateFading(deltaTime);
}

// Enables a stopped state for one more pose, at the time where its fade ended and with a tiny
// weight. EndStoppedPose must follow before another call, as there is only one saved weight and
// the two times are swapped, not copied.
void AnimationState::BeginStoppedPose()
{
    m_SavedWeight = m_Weight;
    m_Weight = kStoppedPoseWeight;
    std::swap(m_WrappedTime, m_StopWrappedTime);
    m_Flags |= kEnabled;
}

void AnimationState::EndStoppedPose()
{
    m_Weight = m_SavedWeight;
    std::swap(m_WrappedTime, m_StopWrappedTime);
    m_Flags &= uint16_t(~kEnabled);
}

// Takes over the clip's range and whether it has events. With a null clip the range keeps its last
// values.
void AnimationState::OnClipChanged(AnimationClip* clip)
{
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_ClipStart = range.first;
        m_ClipStop = range.second;
        SetFlag(kHasEvents, !clip->GetEvents().empty());
    }
    else
    {
        // The clip unlinks its users after this call; the node is left to it.
        m_Clip = nullptr;
        SetFlag(kHasEvents, false);
    }
    m_DirtyMask |= 1;
}

ScriptingObjectPtr AnimationState::GetOrCreateScriptingObject()
{
    if (ScriptingObjectPtr wrapper = m_ScriptingObject.Resolve())
        return wrapper;
    ScriptingClassPtr klass = FindScriptingClass("ZelkoEngine.AnimationModule.dll", "ZelkoEngine", "AnimationState");
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = NewScriptingObject(klass);
    if (wrapper == nullptr)
        return nullptr;
    WrapperPointer(wrapper) = this;
    // The handle no longer resolved to a wrapper but may still be held, so it is released before a
    // new one is taken.
    m_ScriptingObject.Release();
    m_ScriptingObject.AcquireStrong(wrapper);
    return wrapper;
}

AnimationState* AnimationState::FromScriptingObject(ScriptingObjectPtr wrapper)
{
    // Gives null for a null wrapper and also for one whose state has been destroyed, since the
    // destructor clears the stored pointer.
    return wrapper != nullptr ? static_cast<AnimationState*>(WrapperPointer(wrapper)) : nullptr;
}

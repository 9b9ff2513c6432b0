#include "Runtime/Animation/AnimationState.h"
#include <cmath>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

namespace
{
// The managed wrapper keeps the native state's address as its first field.
void*& WrapperPointer(ScriptingObjectPtr wrapper)
{
    return *reinterpret_cast<void**>(UnboxScriptingObject(wrapper));
}
}

AnimationState::~AnimationState()
{
    if (ScriptingObjectPtr wrapper = m_ScriptingObject.Resolve())
        WrapperPointer(wrapper) = nullptr;
    m_ScriptingObject.Release();
}

void AnimationState::Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, bool isClone)
{
    m_Clip = clip;
    SetFlag(kIsClone, isClone);
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_ClipStart = range.first;
        m_ClipStop = range.second;
        m_Name = name;
    }
    m_Weight = 0.0f;
    m_Time = 0.0;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_Flags = uint16_t((m_Flags & kIsClone) | kEventResync);
    m_WrapMode = wrapMode;
    m_WrappedTime = WrapTime(0.0f);
}

void AnimationState::SetEnabled(bool enabled)
{
    SetFlag(kEnabled, enabled);
}

void AnimationState::Stop()
{
    if ((m_Flags & kEnabled) != 0 && (m_Flags & kAutoCleanup) != 0)
        m_Flags |= kDestroyPending;
    m_Flags &= uint16_t(~(kEnabled | kFading | kStopWhenFaded));
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0f);
    m_Flags |= kEventResync;
}

void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(time);
    m_Flags |= kEventResync;
}

// Clamp (1) and clamp-forever (8) hold the time inside the clip's range, loop (2) repeats it and
// ping-pong (4) mirrors it; every other mode leaves it as it is.
float AnimationState::WrapTime(float t) const
{
    const float s = m_ClipStart;
    const float e = m_ClipStop;
    if (s <= t && t < e)
        return t;
    const float length = e - s;
    switch (m_WrapMode)
    {
        case 1:
        case 8:
            return t >= e ? e : s;
        case 2:
            if (length <= 0.0f)
                return s;
            return s + ((t - s) - length * std::floor((t - s) / length));
        case 4:
        {
            if (length <= 0.0f)
                return s;
            const float u = t - s;
            return s + (length - std::fabs((u - 2.0f * length * std::floor(u / (2.0f * length))) - length));
        }
        default:
            return t;
    }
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
    m_ScriptingObject.Release();
    m_ScriptingObject.AcquireStrong(wrapper);
    return wrapper;
}

AnimationState* AnimationState::FromScriptingObject(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? static_cast<AnimationState*>(WrapperPointer(wrapper)) : nullptr;
}

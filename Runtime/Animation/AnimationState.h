#pragma once
// One playable clip of a legacy animation component: its name, clip, time, speed, weight, layer,
// wrap mode and flags. Owned by its component; scripts reach it through one managed wrapper,
// made on first need, held while the state lives and cut loose (its pointer cleared) when the
// state goes. Until the
// component samples curves the time only moves when it is set. Main thread only.
#include <cstdint>
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

class AnimationClip;

class AnimationState
{
public:
    enum Flags : uint16_t
    {
        kFading = 0x0001,
        kEnabled = 0x0002,
        kStopWhenFaded = 0x0004,
        kAutoCleanup = 0x0008,
        kDestroyPending = 0x0040,
        kIsClone = 0x0100,
        kEventResync = 0x0200
    };

    AnimationState() = default;
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, bool isClone);
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return (m_Flags & kEnabled) != 0; }
    // Disables the state and rewinds it; the weight stays.
    void Stop();
    void SetTime(float time);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetSpeed(float speed) { m_Speed = speed; }
    float GetSpeed() const { return m_Speed; }
    void SetWeightImmediate(float weight) { m_Weight = weight; m_Flags &= uint16_t(~(kFading | kStopWhenFaded)); }
    float GetWeight() const { return m_Weight; }
    int32_t GetLayer() const { return m_Layer; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    uint16_t GetFlags() const { return m_Flags; }
    void SetFlag(uint16_t flag, bool on) { m_Flags = on ? uint16_t(m_Flags | flag) : uint16_t(m_Flags & ~flag); }
    AnimationClip* GetClip() const { return m_Clip; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const core::string& name) { m_ParentName = name; }

    // The state's managed wrapper, made on first call.
    ScriptingObjectPtr GetOrCreateScriptingObject();
    // The state behind a wrapper: null for a null wrapper or one whose state is gone.
    static AnimationState* FromScriptingObject(ScriptingObjectPtr wrapper);

private:
    float WrapTime(float time) const;

    ScriptingGCHandle m_ScriptingObject;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    uint16_t m_Flags = 0;
    int32_t m_WrapMode = 0;
    float m_ClipStart = 0.0f;
    float m_ClipStop = 0.0f;
    AnimationClip* m_Clip = nullptr;
    core::string m_Name;
    core::string m_ParentName;
};

#pragma once
// One playable clip of a legacy animation component: its name, clip, unwrapped and clip-local
// time, speed, weight with an optional fade toward a target weight, layer, wrap and blend modes,
// flags, and the cursor into the clip's events. Owned by its component; UpdateTime advances it,
// one call per update step. Scripts reach it through one managed wrapper, made on first
// need, held while the state lives and cut loose (its pointer cleared) when the state goes. Main
// thread only.
#include <cstdint>
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Utilities/CoreString.h"

class Animation;

class AnimationState
{
public:
    enum Flags : uint16_t
    {
        kFading = 0x0001,
        kEnabled = 0x0002,
        kStopWhenFaded = 0x0004,
        kAutoCleanup = 0x0008,
        kOwnsCurves = 0x0010,
        kEndFadeStarted = 0x0020,
        kDestroyPending = 0x0040,
        kHasEvents = 0x0080,
        kIsClone = 0x0100,
        kEventResync = 0x0200,
        kEventsExhausted = 0x0400,
        kEventPaused = 0x0600,
        kEventCursorMask = 0x0600
    };
    enum WrapMode : int32_t
    {
        kWrapDefault = 0,
        kWrapClamp = 1,
        kWrapLoop = 2,
        kWrapPingPong = 4,
        kWrapClampForever = 8
    };
    // The rate a fade of no length runs at: done within any step.
    static constexpr float kImmediateFadeSpeed = 100000.0f;

    AnimationState() = default;
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // globalTime is the time manager's time now: the first update measures from it.
    void Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, bool isClone, double globalTime);
    // The time manager's time (0 without one): the clock states measure their steps on.
    static double GetGlobalTime();
    // Enabling a disabled state restarts its clock at the time manager's time.
    void SetEnabled(bool enabled);
    void SetEnabled(bool enabled, double globalTime);
    bool IsEnabled() const { return (m_Flags & kEnabled) != 0; }
    // Disables the state and rewinds it; the weight stays.
    void Stop();
    void SetTime(float time);
    // A network snapshot's values: enabled flag, weight and time, the time wrapped by the mode
    // and the event cursor resynchronised.
    void ApplySnapshot(bool enabled, float weight, float time);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    void SetWrapMode(int32_t mode);
    int32_t GetWrapMode() const { return m_WrapMode; }
    void FadeTo(float targetWeight, float fadeLength, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    float GetWeight() const { return m_Weight; }
    float GetTargetWeight() const { return m_TargetWeight; }
    void SetFadeLength(float length) { m_FadeLength = length; }
    float GetFadeLength() const { return m_FadeLength; }
    int32_t GetLayer() const { return m_Layer; }
    void SetLayer(int32_t layer) { m_Layer = layer; }
    int32_t GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int32_t mode) { m_BlendMode = mode; }
    uint16_t GetFlags() const { return m_Flags; }
    void SetFlag(uint16_t flag, bool on) { m_Flags = on ? uint16_t(m_Flags | flag) : uint16_t(m_Flags & ~flag); }
    uint16_t GetEventCursorState() const { return uint16_t(m_Flags & kEventCursorMask); }
    void SetEventCursorState(uint16_t state) { m_Flags = uint16_t((m_Flags & ~kEventCursorMask) | (state & kEventCursorMask)); }
    int32_t GetEventCursor() const { return m_EventCursor; }
    void SetEventCursor(int32_t cursor) { m_EventCursor = cursor; }
    // The bits for the owner (1 rebind curves, 2 re-sort states), cleared when taken.
    int32_t TakeDirtyMask()
    {
        const int32_t mask = m_DirtyMask;
        m_DirtyMask = 0;
        return mask;
    }
    int32_t GetDirtyMask() const { return m_DirtyMask; }
    AnimationClip* GetClip() const { return m_Clip; }
    float GetClipStart() const { return m_ClipStart; }
    float GetClipStop() const { return m_ClipStop; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const core::string& name) { m_ParentName = name; }
    // One entry per bound curve of the owner: the clip's curve for it, or null. Set when the owner
    // binds its curves; a clone shares its parent's. Null while nothing is bound.
    const void* const* GetCurves() const { return m_Curves; }
    void SetCurves(const void* const* curves) { m_Curves = curves; }

    // Advances the time from the last update to globalTime, fires the events passed (through
    // owner's game object), wraps the time and runs the fades; true when a fade completed and
    // stopped the state in this step.
    bool UpdateTime(Animation* owner, double globalTime);
    // The owner brackets its sampling with these for a state that stopped in this step, so that
    // its pose at the stop is applied once.
    void BeginStoppedPose();
    void EndStoppedPose();
    // The clip's range changed (clip set) or the clip goes (null): the state rebinds.
    void OnClipChanged(AnimationClip* clip);
    // The clip's changed hook, installed by the Animation class: tells every state linked into
    // the clip's user list (the legacy states are its only users), clip null when the clip goes.
    static void ClipUsersChanged(AnimationClip* clip, ClipUserNode& users);

    // The clip-local time t comes to by the wrap mode; also the ping-pong cycle that holds t.
    float WrapTime(float time) const;
    int64_t GetPingPongCycle(double time) const;

    // The state's managed wrapper, made on first call.
    ScriptingObjectPtr GetOrCreateScriptingObject();
    // The state behind a wrapper: null for a null wrapper or one whose state is gone.
    static AnimationState* FromScriptingObject(ScriptingObjectPtr wrapper);

private:
    friend bool FireEventsUpTo(AnimationState& state, bool forward, Animation* owner, bool reverseSign, float limit, float origin,
                               float originTime);
    // Links the state into its clip's user list (leaving the list it was in).
    void LinkToClip(AnimationClip* clip);
    void UnlinkFromClip();
    void UpdateEndTime();
    bool AdvanceFade(bool force, float deltaTime);
    bool UpdateFading(float deltaTime);
    float ClipLength() const { return m_ClipStop - m_ClipStart; }

    ScriptingGCHandle m_ScriptingObject;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastUpdateTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_EndTime = 0.0f;
    float m_FadeLength = 0.0f;
    float m_TargetWeight = 0.0f;
    uint16_t m_Flags = 0;
    int32_t m_EventCursor = -1;
    int32_t m_DirtyMask = 0;
    int32_t m_WrapMode = 0;
    int32_t m_BlendMode = 0;
    float m_FadeSpeed = kImmediateFadeSpeed;
    float m_StopWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_ClipStart = 0.0f;
    float m_ClipStop = 0.0f;
    AnimationClip* m_Clip = nullptr;
    // The state's node in its clip's user list, which leads back to the state; both links null
    // while the state is in none.
    struct ClipUser : ClipUserNode
    {
        AnimationState* state;
    };
    ClipUser m_ClipUser{{nullptr, nullptr}, this};
    const void* const* m_Curves = nullptr;
    core::string m_Name;
    core::string m_ParentName;
};

// Fires the events of the state's clip from its cursor up to limit in the direction; false when a
// handler set the state's time or turned it, which ends the step's event work.
bool FireEventsUpTo(AnimationState& state, bool forward, Animation* owner, bool reverseSign, float limit, float origin, float originTime);

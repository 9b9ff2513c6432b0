#pragma once
// The legacy animation component: a clip list with a default clip, one state per legacy clip
// (built on first use), and play, queue and stop requests on those states. Until clips carry
// curves and a manager advances the states nothing is sampled and no time passes by itself: a
// queued clone waits in the queue; scripts and tests read which states play, their times and
// speeds. Main thread only.
#include <cstdint>
#include <vector>
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/LegacyPoseBlending.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/ListNode.h"

class AnimationClip;
class AnimationState;
class Renderer;
class Transform;

class Animation : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(Animation, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    enum PlayMode : int32_t
    {
        kStopSameLayer = 0,
        kPlayModeQueue = 1,
        kPlayModeStopAll = 4
    };
    enum CullingType : int32_t
    {
        kCullingAlwaysAnimate = 0,
        kCullingBasedOnRenderers = 1
    };
    enum QueueMode : int32_t
    {
        kCompleteOthers = 0,
        kQueueModePlayNow = 2
    };

    Animation(MemLabelId label, ObjectCreationMode mode);
    // The class's set-up makes the manager and installs its update in both legacy steps; the
    // clean-up removes them in reverse order.
    static void InitializeClass();
    static void CleanupClass();
    // Told of each transform value a component writes as it samples, after the write (the shell's
    // animation trace listens); null, the default, tells no one. Main thread.
    typedef void (*TransformWrittenCallback)(Transform& transform);
    static void SetTransformWrittenCallback(TransformWrittenCallback callback);
    ~Animation() override;

    // The states go here, on the main thread: their managed wrappers are cut loose with them.
    void CleanupBeforeDestroy() override;
    // Plays the default clip when loaded, made or activated on an active GameObject.
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    // Links the component into the manager's list of its step while it is enabled, not culled, on
    // an active GameObject and has states.
    void AddToManager() override;
    void RemoveFromManager() override;
    void OnDeactivate(int mode) override;

    // True; a missing name logs an error and plays nothing.
    bool Play(const core::string& name, int32_t playMode);
    // The clone that plays after the others (queue mode 0) or at once; null for a missing name.
    AnimationState* PlayQueued(const core::string& name, int32_t queueMode, int32_t playMode, float fadeLength = 0.0f);
    // Plays a state of this component; mode 1 queues a clone of it.
    void PlayState(AnimationState& state, int32_t playMode);
    // Starts state in its layer (every layer with play mode bit 4), fading over fadeLength when it
    // is above 0.001: the others fade out and stop, or stop at once. removeQueued drops the queued
    // clones of those layers.
    void CrossFadeState(AnimationState& state, int32_t playMode, bool removeQueued, float fadeLength);
    // One update step at the time manager's time: advances the enabled states (firing their
    // events), destroys finished clones, starts queued clones whose turn came, then samples when
    // something animates.
    void UpdateAnimation(double globalTime);
    void Stop();
    // The first state of that exact name, or null.
    AnimationState* GetState(const core::string& name);
    AnimationState* GetStateAtIndex(int index);
    int GetStateCount();
    // True while a state of that name (or a queued clone of it) is enabled.
    bool IsPlaying(const core::string& name);
    int GetQueuedCount() const { return int(m_QueuedStates.size()); }
    bool PlayDefault(int32_t playMode);

    void SetClips(AnimationClip* defaultClip, const std::vector<AnimationClip*>& clips);
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetAnimatePhysics(bool on) { m_AnimatePhysics = on; }
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type) { m_CullingType = type; }
    bool IsVisible() const { return m_Visible; }
    // True while the manager updates the component.
    bool IsInManager() const { return m_ManagerNode.IsInList(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Samples every bound curve of the enabled states at their wrapped times and writes one
    // blended value per bound curve: higher layers override lower ones, a layer's states share by
    // weight, additive states are laid on top. Rebinds first when a bound target went away.
    void SampleAndApply();
    // The bound curves (tests read them).
    const dynamic_array<BoundCurve>& GetBoundCurves() const { return m_Bindings.GetBoundCurves(); }

private:
    struct QueuedState
    {
        int32_t playMode;
        float fadeLength;
        AnimationState* state;
    };

    void BuildAnimationStates();
    void ClearStates();
    AnimationState* CloneState(AnimationState& state);
    AnimationState* QueueState(AnimationState& state, int32_t queueMode, int32_t playMode, float fadeLength);
    void DropQueued(QueuedState& entry);
    bool ProcessQueue();
    bool Owns(const AnimationState& state) const;
    static void OnRendererEvent(void* userData, Object* object, int eventCode);
    void ClearCullingRenderers();
    void CollectCullingRenderers(Transform& transform);
    void RebuildCullingRenderers();
    void UpdateVisibility();
    void SetVisible(bool visible);
    void LogMissingState(const core::string& name) const;
    void LogNotAttached(const AnimationState& state) const;
    void ValidateBindings();
    void RebuildBindings();
    ActiveStatesResult BuildActiveStates();
    void BlendActiveStates(uint64_t extraSystems);
    void BlendAllStates(uint64_t extraSystems);
    void ApplyAdditiveStates(uint64_t extraSystems);

    PPtr<AnimationClip> m_Animation;
    dynamic_array<PPtr<AnimationClip> > m_Animations;
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = 0;

    std::vector<AnimationState*> m_AnimationStates;
    std::vector<QueuedState> m_QueuedStates;

    // Dirty bits for the sampling step: rebind the curves, re-sort the states.
    enum DirtyBits : uint32_t
    {
        kRebindCurves = 1,
        kSortStates = 2
    };
    LegacyCurveBindings m_Bindings;
    AnimationState* m_ActiveStates[kLegacyMaxActiveStates] = {};
    int m_ActiveStateCount = 0;
    uint32_t m_DirtyMask = kRebindCurves;
    // The states a fade stopped in this step, whose pose at the stop is applied once.
    dynamic_array<AnimationState*> m_StoppedStates;
    // The renderers of the hierarchy whose visibility decides culling type 1.
    std::vector<Renderer*> m_CullingRenderers;
    bool m_Visible = false;
    ListNode<Animation> m_ManagerNode;
};

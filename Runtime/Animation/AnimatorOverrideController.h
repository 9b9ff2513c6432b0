#pragma once
// A controller that runs another controller (its base) with some of the base's clips replaced.
// Every query forwards to the base but the clip list, which the override pairs rewrite (the first
// pair naming a clip counts; an override that does not resolve leaves the base clip), and the
// animation set, built from that list and cached. It listens to its base and to its clips: any
// change drops the caches and tells its own users, so the Animators using it rebind. A missing base
// makes every forwarded query answer null, empty or false. The pairs are read-only at run time but
// for the emptying of a controller whose base has no constant. Main thread.
#include <cstdint>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/PPtr.h"

class AnimationClip;

// One replaced clip: the base controller's clip and the clip played instead (two instance IDs).
struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};

class AnimatorOverrideController : public RuntimeAnimatorController
{
    ZELKO_DECLARE_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    AnimatorOverrideController(MemLabelId label, ObjectCreationMode mode);
    ~AnimatorOverrideController() override;
    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}

    const Morvane::animation::ControllerConstant* GetControllerConstant(bool create = true) override;
    const AnimationSetBindings* GetAnimationSetBindings() override;
    dynamic_array<int32_t> GetAnimationClips() const override;
    core::string StringFromID(uint32_t id) const override;
    const dynamic_array<int32_t>& GetBehaviours() const override;
    const StateMachineBehaviourTable* GetBehaviourTable() const override;
    bool CanEvaluateOffMainThread() const override;
    const dynamic_array<AnimationClipOverride>* GetOverrideClips() const override { return &m_Clips; }
    dynamic_array<int32_t> GetDependencyClips() const override;
    // The effective clips' constants, built with the animation set.
    const Morvane::animation::ClipMuscleConstant* const* GetClipConstants() const override { return m_ClipConstants.data(); }
    uint32_t GetClipConstantCount() const override { return uint32_t(m_ClipConstants.size()); }
    // Drops the caches and builds the animation set from the effective clip list; a base without a
    // controller constant empties the pairs instead.
    virtual void RefreshAnimationSet();
    virtual void ClearCaches();

    // Stores the base and the pairs (as loading does), then links and builds as after loading.
    void SetController(RuntimeAnimatorController* controller);
    void SetClips(const dynamic_array<AnimationClipOverride>& clips) { m_Clips = clips; }
    RuntimeAnimatorController* GetController() const;
    const dynamic_array<AnimationClipOverride>& GetClips() const { return m_Clips; }
    bool HasCachedAnimationSet() const { return m_AnimationSet != nullptr; }
    bool HasCachedClips() const { return !m_EffectiveClips.empty() || !m_BaseClips.empty(); }
    // Another object's change message reached it: caches dropped, users told.
    void OnBaseOrClipModified();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();

private:
    void LinkToBase();

    PPtr<RuntimeAnimatorController> m_Controller;
    dynamic_array<AnimationClipOverride> m_Clips{kMemDynamicArray};
    AnimationSetBindings* m_AnimationSet = nullptr;
    UserList m_BaseUser;
    mutable dynamic_array<int32_t> m_BaseClips{kMemDynamicArray};
    mutable dynamic_array<int32_t> m_EffectiveClips{kMemDynamicArray};
    // Beside the animation set: the constants of the clips it was built from, in the same order.
    dynamic_array<const Morvane::animation::ClipMuscleConstant*> m_ClipConstants{kMemDynamicArray};
    Morvane::memory::HeapAllocator m_Allocator;
};

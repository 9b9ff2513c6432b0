/*
 * Resolves a base controller by instance ID, rewrites its clip list through the override pairs and
 * builds an animation set from the result. Loading and SetController link this object to the
 * base's user list, tell the users and then build. Later change messages arrive through the
 * handlers that InitializeClass registers and end in OnBaseOrClipModified, which only drops the
 * caches, so the next GetAnimationSetBindings rebuilds them. The caches depend on one another and
 * are dropped together, before users are told, because a user may query straight from its
 * notification.
 */
#include "Runtime/Animation/AnimatorOverrideController.h"
#include <algorithm>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI AnimatorOverrideController::s_TypeRecord;

namespace
{
// GetBehaviours returns a reference, so the answer for an absent base needs an array that outlives
// the call.
const dynamic_array<int32_t>& NoBehaviours()
{
    static const dynamic_array<int32_t> s_None(kMemDynamicArray);
    return s_None;
}

void OnOverrideBaseOrClipMessage(Object* receiver, int32_t, MessageData*)
{
    static_cast<AnimatorOverrideController*>(receiver)->OnBaseOrClipModified();
}

// The first pair of the original clip; null when no pair names it.
const AnimationClipOverride* FindFirstPair(const dynamic_array<AnimationClipOverride>& pairs, int32_t original)
{
    for (const AnimationClipOverride& pair : pairs)
        if (pair.m_OriginalClip.GetInstanceID() == original)
            return &pair;
    return nullptr;
}
} // namespace

AnimatorOverrideController::AnimatorOverrideController(MemLabelId label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_BaseUser(this, kMemDynamicArray), m_Allocator(label)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    // The set's memory comes from m_Allocator. The destructor body runs before the members are
    // destroyed, so the allocator still exists here.
    ReleaseAnimationSetBindings(m_AnimationSet, m_Allocator);
}

// The base is looked up by ID on each call and no pointer to it is kept, so callers must test the
// result for null each time.
RuntimeAnimatorController* AnimatorOverrideController::GetController() const
{
    return dynamic_pptr_cast<RuntimeAnimatorController>(Object::IDToPointer(m_Controller.GetInstanceID()));
}

void AnimatorOverrideController::CleanupBeforeDestroy()
{
    // Unlinked before the superclass cleans up, so that no change message reaches an object that
    // is half torn down.
    m_BaseUser.Clear();
    Super::CleanupBeforeDestroy();
}

void AnimatorOverrideController::LinkToBase()
{
    // Cleared first, so a former base stops sending messages here and a repeated call does not
    // register twice.
    m_BaseUser.Clear();
    if (RuntimeAnimatorController* base = GetController())
        base->AddUser(m_BaseUser);
}

void AnimatorOverrideController::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    LinkToBase();
    NotifyUsers(kDidModifyAnimatorController);
    // A user told on the line above may already have asked for the set, which builds it. The test
    // keeps that one instead of building it again.
    if (m_AnimationSet == nullptr)
        RefreshAnimationSet();
}

void AnimatorOverrideController::SetController(RuntimeAnimatorController* controller)
{
    // A null controller is stored as instance ID 0.
    m_Controller = PPtr<RuntimeAnimatorController>(controller != nullptr ? controller->GetInstanceID() : 0);
    // The caches still describe the former base, so they must go before the users are told and
    // start to query.
    ClearCaches();
    LinkToBase();
    NotifyUsers(kDidModifyAnimatorController);
    RefreshAnimationSet();
}

const Morvane::animation::ControllerConstant* AnimatorOverrideController::GetControllerConstant(bool create)
{
    RuntimeAnimatorController* base = GetController();
    return base != nullptr ? base->GetControllerConstant(create) : nullptr;
}

// The result can still be null after the refresh, for instance without a base, and then the next
// call tries again. The pointer holds only until the next ClearCaches.
const AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings()
{
    if (m_AnimationSet == nullptr)
        RefreshAnimationSet();
    return m_AnimationSet;
}

// Order and duplicates of the base list are kept, so entry i still stands for the base's clip i.
// With base clips 7, 9, 7 and a pair 7 to 20, the result is 20, 9, 20.
dynamic_array<int32_t> AnimatorOverrideController::GetAnimationClips() const
{
    RuntimeAnimatorController* base = GetController();
    if (!m_EffectiveClips.empty() || base == nullptr)
        return m_EffectiveClips;
    for (const int32_t id : base->GetAnimationClips())
    {
        int32_t effective = id;
        if (const AnimationClipOverride* pair = FindFirstPair(m_Clips, id))
        {
            const int32_t replacement = pair->m_OverrideClip.GetInstanceID();
            if (dynamic_pptr_cast<AnimationClip>(Object::IDToPointer(replacement)) != nullptr)
                effective = replacement;
        }
        m_EffectiveClips.push_back(effective);
    }
    return m_EffectiveClips;
}

// Gives one entry for each distinct base clip in ascending ID order, or 0 where no pair names it.
// Base clips 9, 7, 7 with a pair 7 to 20 are cached as 7, 9 and give 20, 0. Unlike
// GetAnimationClips, it reports an override's ID even when that does not resolve.
dynamic_array<int32_t> AnimatorOverrideController::GetDependencyClips() const
{
    if (m_BaseClips.empty())
    {
        if (RuntimeAnimatorController* base = GetController())
        {
            m_BaseClips = base->GetAnimationClips();
            std::sort(m_BaseClips.begin(), m_BaseClips.end());
            // std::unique removes only neighbouring duplicates, so the sort has to come first.
            m_BaseClips.erase(std::unique(m_BaseClips.begin(), m_BaseClips.end()), m_BaseClips.end());
        }
    }
    dynamic_array<int32_t> dependencies(kMemTempAlloc);
    for (const int32_t id : m_BaseClips)
    {
        const AnimationClipOverride* pair = FindFirstPair(m_Clips, id);
        dependencies.push_back(pair != nullptr ? pair->m_OverrideClip.GetInstanceID() : 0);
    }
    return dependencies;
}

core::string AnimatorOverrideController::StringFromID(uint32_t id) const
{
    RuntimeAnimatorController* base = GetController();
    return base != nullptr ? base->StringFromID(id) : core::string();
}

const dynamic_array<int32_t>& AnimatorOverrideController::GetBehaviours() const
{
    RuntimeAnimatorController* base = GetController();
    return base != nullptr ? base->GetBehaviours() : NoBehaviours();
}

const StateMachineBehaviourTable* AnimatorOverrideController::GetBehaviourTable() const
{
    RuntimeAnimatorController* base = GetController();
    return base != nullptr ? base->GetBehaviourTable() : nullptr;
}

bool AnimatorOverrideController::CanEvaluateOffMainThread() const
{
    RuntimeAnimatorController* base = GetController();
    return base != nullptr && base->CanEvaluateOffMainThread();
}

void AnimatorOverrideController::ClearCaches()
{
    m_BaseClips.clear();
    m_BaseClips.shrink_to_fit();
    m_EffectiveClips.clear();
    m_EffectiveClips.shrink_to_fit();
    m_ClipConstants.clear();
    m_ClipConstants.shrink_to_fit();
    ReleaseAnimationSetBindings(m_AnimationSet, m_Allocator);
    // Null makes GetAnimationSetBindings build again and keeps the released set from being
    // released twice.
    m_AnimationSet = nullptr;
}

void AnimatorOverrideController::RefreshAnimationSet()
{
    // GetAnimationClips returns its cached list while that is not empty, so stale entries would
    // otherwise go into the new set.
    ClearCaches();
    RuntimeAnimatorController* base = GetController();
    if (base == nullptr || base->GetControllerConstant(true) == nullptr)
    {
        // The pairs do not come back with a later base; SetClips or a load has to supply them
        // again.
        m_Clips.clear();
        m_Clips.shrink_to_fit();
        return;
    }
    RegisterClipDependencies();
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    for (const int32_t id : GetAnimationClips())
    {
        AnimationClip* clip = dynamic_pptr_cast<AnimationClip>(Object::IDToPointer(id));
        if (clip != nullptr && !clip->IsLegacy())
            clip->EnsureClipConstant();
        // A clip that does not resolve is still pushed as null, which keeps both lists in step
        // with the effective clip list.
        clips.push_back(clip);
        m_ClipConstants.push_back(clip != nullptr ? clip->GetClipConstant() : nullptr);
    }
    m_AnimationSet = BuildAnimationSet(clips, m_Allocator);
}

void AnimatorOverrideController::OnBaseOrClipModified()
{
    // Nothing is rebuilt here, so several changes in a row cost one rebuild at the next request.
    ClearCaches();
    NotifyUsers(kDidModifyAnimatorController);
}

template<class TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the binary stream. The caches are not stored, since
    // they can be derived from these two fields.
    Super::Transfer(transfer);
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(AnimatorOverrideController)

void AnimatorOverrideController::InitializeClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    const RTTI& type = *GetTypeStatic();
    table.AddHandler(type, kDidModifyAnimatorController, &OnOverrideBaseOrClipMessage, kDidModifyAnimatorController.parameterType);
    table.AddHandler(type, kDidModifyMotion, &OnOverrideBaseOrClipMessage, kDidModifyMotion.parameterType);
    table.AddHandler(type, kDidDeleteMotion, &OnOverrideBaseOrClipMessage, kDidDeleteMotion.parameterType);
}

void AnimatorOverrideController::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &AnimatorOverrideController::InitializeClass;
    RegisterObjectClassOf<AnimatorOverrideController>("AnimatorOverrideController", "", "Animation", 221, kClassFlagNone, callbacks);
}

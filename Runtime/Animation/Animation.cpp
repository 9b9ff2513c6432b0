#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI Animation::s_TypeRecord;

namespace
{
AnimationClip* ResolveClip(const PPtr<AnimationClip>& clip)
{
    Object* object = Object::FindObjectInMemory(clip.GetInstanceID());
    return object != nullptr && object->Is<AnimationClip>() ? static_cast<AnimationClip*>(object) : nullptr;
}
}

Animation::Animation(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_Animations(label) {}

Animation::~Animation()
{
    ClearStates();
}

void Animation::CleanupBeforeDestroy()
{
    ClearStates();
    Behaviour::CleanupBeforeDestroy();
}

void Animation::ClearStates()
{
    for (AnimationState*& state : m_AnimationStates)
        ZELKO_DELETE(state, kMemAnimation);
    m_AnimationStates.clear();
    m_QueuedStates.clear();
}

void Animation::SetClips(AnimationClip* defaultClip, const std::vector<AnimationClip*>& clips)
{
    ClearStates();
    m_Animation = PPtr<AnimationClip>(defaultClip != nullptr ? defaultClip->GetInstanceID() : 0);
    m_Animations.clear();
    for (AnimationClip* clip : clips)
        m_Animations.push_back(PPtr<AnimationClip>(clip != nullptr ? clip->GetInstanceID() : 0));
}

void Animation::BuildAnimationStates()
{
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    m_AnimationStates.reserve(m_Animations.size());
    for (const PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* clip = ResolveClip(entry);
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            WarningStringObject(Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                                       clip->GetName(), GetName()).c_str(),
                                clip->GetInstanceID());
            continue;
        }
        AnimationState* state = ZELKO_NEW(AnimationState, kMemAnimation)();
        state->Init(clip->GetName(), clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false, AnimationState::GetGlobalTime());
        m_AnimationStates.push_back(state);
    }
}

void Animation::LogMissingState(const core::string& name) const
{
    ErrorStringObject(Format("The animation state %s could not be played because it couldn't be found!\nPlease attach an animation "
                             "clip with the name '%s' or call this function only for existing animations.",
                             name.c_str(), name.c_str()).c_str(),
                      GetInstanceID());
}

AnimationState* Animation::GetState(const core::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    if (index < 0 || index >= int(m_AnimationStates.size()))
        return nullptr;
    return m_AnimationStates[size_t(index)];
}

int Animation::GetStateCount()
{
    BuildAnimationStates();
    return int(m_AnimationStates.size());
}

bool Animation::IsPlaying(const core::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->IsEnabled() && (state->GetName() == name || state->GetParentName() == name))
            return true;
    return false;
}

// Without fades: the state plays at full weight at once and the states it replaces stop.
void Animation::CrossFadeState(AnimationState& state, int32_t playMode)
{
    for (AnimationState* other : m_AnimationStates)
        if (other != &state && (playMode == kPlayModeStopAll || other->GetLayer() == state.GetLayer()) && other->IsEnabled())
            other->Stop();
    m_QueuedStates.clear();
    state.SetEnabled(true);
    state.SetWeightImmediate(1.0f, false);
}

AnimationState* Animation::QueueState(AnimationState& state, int32_t queueMode, int32_t playMode)
{
    AnimationState* clone = ZELKO_NEW(AnimationState, kMemAnimation)();
    clone->Init(state.GetName() + " - Queued Clone", state.GetClip(), state.GetWrapMode(), true, AnimationState::GetGlobalTime());
    clone->SetParentName(state.GetName());
    clone->SetFlag(AnimationState::kAutoCleanup, true);
    m_AnimationStates.push_back(clone);
    if (queueMode != kCompleteOthers)
        CrossFadeState(*clone, playMode);
    else
        m_QueuedStates.push_back(QueuedState{playMode, 0.0f, clone});
    return clone;
}

bool Animation::Play(const core::string& name, int32_t playMode)
{
    if (playMode == kPlayModeQueue)
    {
        PlayQueued(name, kCompleteOthers, kStopSameLayer);
        return true;
    }
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogMissingState(name);
        return true;
    }
    CrossFadeState(*state, playMode);
    return true;
}

AnimationState* Animation::PlayQueued(const core::string& name, int32_t queueMode, int32_t playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogMissingState(name);
        return nullptr;
    }
    return QueueState(*state, queueMode, playMode);
}

void Animation::Stop()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    m_QueuedStates.clear();
}

bool Animation::PlayDefault(int32_t playMode)
{
    AnimationClip* clip = ResolveClip(m_Animation);
    if (clip == nullptr)
        return false;
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetClip() == clip)
        {
            if (playMode == kPlayModeQueue)
                QueueState(*state, kCompleteOthers, kStopSameLayer);
            else
                CrossFadeState(*state, playMode);
            return true;
        }
    LogString("Default clip could not be found in attached animations list.");
    return false;
}

void Animation::AddToManager()
{
    if (m_PlayAutomatically && m_Animation.GetInstanceID() != 0)
    {
        BuildAnimationStates();
        bool playing = false;
        for (AnimationState* state : m_AnimationStates)
            playing = playing || state->IsEnabled();
        if (!playing)
            PlayDefault(kStopSameLayer);
    }
}

void Animation::OnDeactivate(int mode)
{
    Stop();
    Behaviour::OnDeactivate(mode);
}

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Animation)

void Animation::RegisterClass()
{
    RegisterObjectClassOf<Animation>("Animation", "", "Animation", 111, kClassFlagSealed);
}

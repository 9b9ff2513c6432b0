/*
 * Plays legacy clips on a game object by mixing the curves of several weighted states and writing
 * the result to bound transforms and fields. States are built from the clip list on first use;
 * play, fade and queue calls only change their weights, flags and the waiting list.
 * UpdateAnimation then advances time, deletes finished clones, starts queued ones and calls
 * SampleAndApply, which rebinds, sorts, blends and finally adds the additive states. m_DirtyMask
 * carries requests to rebind or sort into that step, and a zero m_ActiveStateCount discards the
 * cached active states. Renderer events decide whether a culled component is listed for updates.
 */
#include "Runtime/Animation/Animation.h"
#include <algorithm>
#include <limits>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimationStateNetworkProvider.h"
#include "Runtime/BaseClasses/AwakeFromLoadMode.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI Animation::s_TypeRecord;

namespace
{
Animation::TransformWrittenCallback s_AnimationTransformWritten = nullptr;

AnimationClip* ResolveClip(const PPtr<AnimationClip>& clip)
{
    // The id may name an object of another class, so the type is checked before the cast; callers
    // get null in that case and skip the clip.
    Object* object = Object::FindObjectInMemory(clip.GetInstanceID());
    return object != nullptr && object->Is<AnimationClip>() ? static_cast<AnimationClip*>(object) : nullptr;
}
}

Animation::Animation(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_Animations(label), m_StoppedStates(label), m_ManagerNode(this) {}

Animation::~Animation()
{
    // The renderers hold this component as callback data, so the callbacks have to go before the
    // component does.
    ClearCullingRenderers();
    m_ManagerNode.RemoveFromList();
    ClearStates();
}

void Animation::CleanupBeforeDestroy()
{
    // The destructor clears the states again; by then the list is empty and nothing is deleted
    // twice.
    ClearStates();
    m_ManagerNode.RemoveFromList();
    Behaviour::CleanupBeforeDestroy();
}

void Animation::ClearStates()
{
    // This list owns the states. Queue entries point at clones that are also in it, so the queue
    // is only emptied afterwards and not deleted from.
    for (AnimationState*& state : m_AnimationStates)
        ZELKO_DELETE(state, kMemAnimation);
    m_AnimationStates.clear();
    m_QueuedStates.clear();
    m_Bindings.Clear();
    // m_ActiveStates may still hold pointers to the states just deleted; a count of zero keeps
    // them from being used.
    m_ActiveStateCount = 0;
    m_DirtyMask |= kRebindCurves;
}

void Animation::SetClips(AnimationClip* defaultClip, const std::vector<AnimationClip*>& clips)
{
    // The old states go first because BuildAnimationStates does nothing while states exist; the
    // new clips get theirs on the next call that needs them.
    ClearStates();
    m_Animation = PPtr<AnimationClip>(defaultClip != nullptr ? defaultClip->GetInstanceID() : 0);
    m_Animations.clear();
    for (AnimationClip* clip : clips)
        m_Animations.push_back(PPtr<AnimationClip>(clip != nullptr ? clip->GetInstanceID() : 0));
}

void Animation::BuildAnimationStates()
{
    // Callers may call this freely: an existing list is kept as it is. If every clip was skipped
    // the list stays empty, and the next call tries again.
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
        // The clip's own wrap mode wins unless it is 0. A clip with 0 on a component with 2 plays
        // with 2, while a clip with 1 keeps 1.
        state->Init(clip->GetName(), clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false, AnimationState::GetGlobalTime());
        m_AnimationStates.push_back(state);
    }
    // Renderers are gathered once there are states to cull; OnAfterLoad leaves the gathering to
    // this point while the list is empty.
    if (m_CullingType == kCullingBasedOnRenderers)
        RebuildCullingRenderers();
    m_DirtyMask |= kRebindCurves;
    // AddToManager refuses a component without states, so the listing has to be tried again now
    // that they exist.
    AddToManager();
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
    // If names repeat, the first state in the list wins, and the list order can change when
    // SampleAndApply sorts.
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
    // Indices follow the present list order. Queued clones, deletions and sorting shift them, so
    // an index should not be kept across updates.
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
    // A clone of a state named Run is called "Run - Queued Clone"; the parent name makes it count
    // as Run while it is enabled.
    for (AnimationState* state : m_AnimationStates)
        if (state->IsEnabled() && (state->GetName() == name || state->GetParentName() == name))
            return true;
    return false;
}

void Animation::LogNotAttached(const AnimationState& state) const
{
    ErrorStringObject(Format("The animation state %s could not be played because it is not attached to the animation component!\nYou have "
                             "to provide an animation state that is attached to the same animation component.",
                             state.GetName().c_str()).c_str(),
                      GetInstanceID());
}

bool Animation::Owns(const AnimationState& state) const
{
    // Compared by address, so a state of the same name on another component is not accepted.
    return std::find(m_AnimationStates.begin(), m_AnimationStates.end(), &state) != m_AnimationStates.end();
}

void Animation::DropQueued(QueuedState& entry)
{
    // A clone that never started would otherwise stay in the state list for good.
    entry.state->Stop();
    // The clone is not deleted here: UpdateAnimation deletes it when it reaches a state with the
    // pending flag, so pointers to it stay valid until then.
    entry.state->SetFlag(AnimationState::kAutoCleanup | AnimationState::kDestroyPending, true);
}

// Gives the chosen state full weight and takes it from the others in scope, which is the state's
// layer or, with the stop-all bit, every layer. The state must already be in the list, because it
// is enabled only when the loop meets it. Callers that start a waiting entry pass removeQueued as
// false to keep the rest of the queue.
void Animation::CrossFadeState(AnimationState& state, int32_t playMode, bool removeQueued, float fadeLength)
{
    const bool allLayers = (playMode & kPlayModeStopAll) != 0;
    // A fade of 0.001 or less is applied at once, so 0 switches immediately while 0.3 fades.
    const bool fades = fadeLength > 0.001f;
    bool found = false;
    for (AnimationState* other : m_AnimationStates)
    {
        if (!allLayers && other->GetLayer() != state.GetLayer())
            continue;
        if (other == &state)
        {
            found = true;
            state.SetEnabled(true);
            if (fades)
                state.FadeTo(1.0f, fadeLength, false);
            else
                state.SetWeightImmediate(1.0f, false);
            state.SetFadeLength(fadeLength);
        }
        else if (fades)
        {
            // Not stopped here, unlike in the immediate case below, so its pose can still be mixed
            // in while the weight falls.
            other->FadeTo(0.0f, fadeLength, true);
        }
        else
        {
            other->Stop();
            other->SetWeightImmediate(0.0f, false);
        }
    }
    if (removeQueued)
    {
        // Compacts the queue in place and keeps its order: with A, B, C and B dropped, A stays in
        // slot 0, C moves to slot 1 and the size becomes 2. The state being started is spared, or
        // its own clone would be marked for deletion.
        size_t kept = 0;
        for (QueuedState& entry : m_QueuedStates)
        {
            if (entry.state != &state && (allLayers || entry.state->GetLayer() == state.GetLayer()))
                DropQueued(entry);
            else
                m_QueuedStates[kept++] = entry;
        }
        m_QueuedStates.resize(kept);
    }
    // Comes after the loop, so the other states in scope have already been lowered when a foreign
    // state is reported.
    if (!found)
        LogNotAttached(state);
}

AnimationState* Animation::CloneState(AnimationState& state)
{
    BuildAnimationStates();
    // A state from another component is refused with null; QueueState turns that into the log
    // message.
    if (!Owns(state))
        return nullptr;
    AnimationState* clone = ZELKO_NEW(AnimationState, kMemAnimation)();
    clone->Init(state.GetName() + " - Queued Clone", state.GetClip(), state.GetWrapMode(), true, AnimationState::GetGlobalTime());
    clone->SetParentName(state.GetName());
    clone->SetLayer(state.GetLayer());
    clone->SetCurves(state.GetCurves());
    // The clone uses the same curve table as its source, so it must not count as the owner of that
    // table.
    clone->SetFlag(AnimationState::kOwnsCurves, false);
    // The mask gathered while the clone was set up is taken and dropped, so UpdateAnimation does
    // not merge it into the component's mask. The one thing needed is the sort requested below.
    clone->TakeDirtyMask();
    m_AnimationStates.push_back(clone);
    m_DirtyMask |= kSortStates;
    return clone;
}

AnimationState* Animation::QueueState(AnimationState& state, int32_t queueMode, int32_t playMode, float fadeLength)
{
    AnimationState* clone = CloneState(state);
    if (clone == nullptr)
    {
        LogNotAttached(state);
        return nullptr;
    }
    // The clone exists for this one playing, so it is flagged for cleanup whether it starts now or
    // waits.
    clone->SetFlag(AnimationState::kAutoCleanup, true);
    // Any mode but kCompleteOthers starts the clone at once and drops waiting entries in its
    // scope. Otherwise it waits in the queue until ProcessQueue finds that little enough time is
    // left.
    if (queueMode != kCompleteOthers)
        CrossFadeState(*clone, playMode, true, fadeLength);
    else
        m_QueuedStates.push_back(QueuedState{playMode, fadeLength, clone});
    return clone;
}

void Animation::PlayState(AnimationState& state, int32_t playMode)
{
    if (playMode == kPlayModeQueue)
        QueueState(state, kCompleteOthers, kStopSameLayer, 0.0f);
    else
        CrossFadeState(state, playMode, true, 0.0f);
}

// Every path returns true, so the result does not tell whether the name was found; a missing state
// shows only in the log.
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
    CrossFadeState(*state, playMode, true, 0.0f);
    return true;
}

AnimationState* Animation::PlayQueued(const core::string& name, int32_t queueMode, int32_t playMode, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogMissingState(name);
        return nullptr;
    }
    return QueueState(*state, queueMode, playMode, fadeLength);
}

void Animation::Stop()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    // Waiting clones are in the state list too and were stopped above, but they also need the
    // pending flag, or they would stay in the list after the queue is emptied.
    for (QueuedState& entry : m_QueuedStates)
        DropQueued(entry);
    m_QueuedStates.clear();
}

namespace
{
// The longest time an enabled state of the layer (every layer when allLayers) still plays: its
// clip's stop less its time for a clamped state, without end for any other wrap mode.
float RemainingTime(const std::vector<AnimationState*>& states, bool allLayers, int32_t layer)
{
    // Stays zero when no enabled state matches, which lets a queued entry start at once even with
    // a fade length of 0.
    float remaining = 0.0f;
    for (const AnimationState* state : states)
    {
        if (!state->IsEnabled() || (!allLayers && state->GetLayer() != layer))
            continue;
        // Such a state has no end to wait for: no finite fade length reaches infinity, so entries
        // depending on it wait until it is disabled.
        if (state->GetWrapMode() != AnimationState::kWrapDefault && state->GetWrapMode() != AnimationState::kWrapClamp)
            return std::numeric_limits<float>::infinity();
        // With a stop of 2.0 and a time of 1.5 this gives 0.5. A state past its stop gives a
        // negative number, which the maximum holds at zero.
        remaining = std::max(remaining, float(state->GetClipStop() - state->GetTime()));
    }
    return remaining;
}
}

// Starts each waiting entry whose fade is at least as long as what is left to play, so that the
// cross-fade overlaps the end of the current states. Returns whether one started, which makes
// UpdateAnimation sample in the same step.
bool Animation::ProcessQueue()
{
    bool started = false;
    // Remaining times are never negative, so -1 marks a value that has to be computed.
    float allLayers = -1.0f;
    float layerRemaining = -1.0f;
    int32_t remainingLayer = 0;
    for (size_t i = 0; i < m_QueuedStates.size();)
    {
        // Copied, because the erase below moves later entries into this slot.
        const QueuedState entry = m_QueuedStates[i];
        const int32_t layer = entry.state->GetLayer();
        const bool everyLayer = entry.playMode == kPlayModeStopAll;
        // The results are reused while consecutive entries ask about the same layer, or about all
        // layers, and nothing has started in between.
        if (allLayers < 0.0f || (!everyLayer && (layerRemaining < 0.0f || remainingLayer != layer)))
        {
            allLayers = RemainingTime(m_AnimationStates, true, layer);
            layerRemaining = RemainingTime(m_AnimationStates, false, layer);
            remainingLayer = layer;
        }
        // A fade of 0.3 starts once 0.3 or less remains; a fade of 0 waits until nothing remains.
        if (entry.fadeLength >= (everyLayer ? allLayers : layerRemaining))
        {
            m_QueuedStates.erase(m_QueuedStates.begin() + std::ptrdiff_t(i));
            // removeQueued is false here, so the entries still waiting are not dropped.
            CrossFadeState(*entry.state, entry.playMode, false, entry.fadeLength);
            started = true;
            // The state just started now counts as playing, so the remaining times are stale.
            // Recomputing them makes a second entry on the same layer wait for this one instead of
            // starting together with it.
            allLayers = layerRemaining = -1.0f;
            continue;
        }
        ++i;
    }
    return started;
}

void Animation::UpdateAnimation(double globalTime)
{
    bool animating = false;
    m_StoppedStates.clear();
    // By index over the live list: an event handler may play or queue states, which appends clones.
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* state = m_AnimationStates[i];
        // A true result marks a state that ended in this step and still has to show its last pose.
        // States about to be deleted are left out.
        if (state->IsEnabled() && state->UpdateTime(this, globalTime) && (state->GetFlags() & AnimationState::kDestroyPending) == 0)
            m_StoppedStates.push_back(state);
        // UpdateTime may have run handlers that changed the list, so the slot is compared with the
        // pointer before the state is touched again.
        if (i >= m_AnimationStates.size() || m_AnimationStates[i] != state)
            continue; // a handler replaced the states: go on with what now holds this slot
        // A state at or below the minimum blend weight has no visible effect, so on its own it
        // does not cause sampling.
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > kLegacyMinBlendWeight)
            animating = true;
        m_DirtyMask |= uint32_t(state->TakeDirtyMask());
        if ((state->GetFlags() & AnimationState::kDestroyPending) != 0)
        {
            // Erased only when listed: an empty list has no storage to move within.
            AnimationState** stoppedEnd = std::remove(m_StoppedStates.begin(), m_StoppedStates.end(), state);
            if (stoppedEnd != m_StoppedStates.end())
                m_StoppedStates.erase(stoppedEnd, m_StoppedStates.end());
            m_AnimationStates.erase(m_AnimationStates.begin() + std::ptrdiff_t(i));
            ZELKO_DELETE(state, kMemAnimation);
            m_DirtyMask |= kSortStates;
            // The cached active list may contain the deleted state; zero forces it to be collected
            // again.
            m_ActiveStateCount = 0;
            // The index is not advanced, since the erase has moved the next state into this slot.
            continue;
        }
        ++i;
    }
    // Runs after all states have advanced, so it sees the times of this step and the states that
    // have just ended.
    if (ProcessQueue())
        animating = true;
    // With nothing playing and nothing just stopped, the bound objects keep their last values.
    if (m_StoppedStates.empty() && !animating)
        return;
    // These states have ended, so they are put into a special condition for the length of the
    // sampling, which lets their final pose be written; the matching call afterwards takes them
    // out of it.
    for (AnimationState* state : m_StoppedStates)
        state->BeginStoppedPose();
    SampleAndApply();
    for (AnimationState* state : m_StoppedStates)
        state->EndStoppedPose();
    m_StoppedStates.clear();
}

bool Animation::PlayDefault(int32_t playMode)
{
    AnimationClip* clip = ResolveClip(m_Animation);
    // Having no default clip is not an error, so this returns without a message, unlike a default
    // clip that has no state.
    if (clip == nullptr)
        return false;
    BuildAnimationStates();
    // Matched by clip and not by name, so a clip sharing the default's name is not taken for it.
    for (AnimationState* state : m_AnimationStates)
        if (state->GetClip() == clip)
        {
            PlayState(*state, playMode);
            return true;
        }
    LogString("Default clip could not be found in attached animations list.");
    return false;
}

void Animation::AddToManager()
{
    // Unlinking first makes this a full re-evaluation: a component that fails a condition below
    // ends up unlisted, and one whose physics setting changed moves to the other list.
    m_ManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManagerPtr();
    // Visibility counts only for culling types other than always animate.
    const bool culled = m_CullingType != kCullingAlwaysAnimate && !m_Visible;
    if (manager == nullptr || !GetEnabled() || culled || GetGameObjectPtr() == nullptr || !GetGameObject().IsActive() ||
        m_AnimationStates.empty())
        return;
    (m_AnimatePhysics ? manager->GetFixedAnimations() : manager->GetLateAnimations()).PushBack(m_ManagerNode);
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

void Animation::OnAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::OnAfterLoad(mode);
    // The culling type or the hierarchy may differ after a load, so the old registrations are
    // dropped before deciding whether to gather new ones.
    ClearCullingRenderers();
    if (m_CullingType == kCullingBasedOnRenderers && !m_AnimationStates.empty())
        RebuildCullingRenderers();
    // Playing automatically is tied to these modes. The blend itself calls OnAfterLoad on written
    // objects, with a mode of its own that is not listed here.
    const int playModes = kLoadedFromFileAwakeFromLoad | kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad;
    if ((mode & playModes) != 0 && m_PlayAutomatically && GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        PlayDefault(kPlayModeStopAll);
}

void Animation::OnDeactivate(int mode)
{
    Stop();
    if (!m_Bindings.GetBoundCurves().empty())
    {
        // The bindings hold pointers to target objects; they are released while inactive, and the
        // flag has them rebuilt at the next sampling.
        m_Bindings.Clear();
        m_DirtyMask |= kRebindCurves;
    }
    Behaviour::OnDeactivate(mode);
}

// ---- Culling by renderers --------------------------------------------------------------------

void Animation::OnRendererEvent(void* userData, Object* object, int eventCode)
{
    // The user data is the component pointer given to ObjectEventList::Add in
    // CollectCullingRenderers.
    Animation& self = *static_cast<Animation*>(userData);
    switch (eventCode)
    {
        // One visible renderer is enough, so no scan is needed. When one turns invisible another
        // may still be visible, so that case looks at all of them.
        case kBecameVisibleEvent: self.SetVisible(true); break;
        case kBecameInvisibleEvent: self.UpdateVisibility(); break;
        case kWillDestroyEvent:
        {
            std::vector<Renderer*>& renderers = self.m_CullingRenderers;
            for (size_t i = 0; i < renderers.size(); ++i)
                if (renderers[i] == object)
                {
                    // The order of renderers does not matter, so the last one fills the gap:
                    // removing a from a, b, c leaves c, b.
                    renderers[i] = renderers.back();
                    renderers.pop_back();
                    break;
                }
            // Must follow the removal, because the scan reads every renderer left in the list.
            self.UpdateVisibility();
            break;
        }
        default: break;
    }
}

void Animation::ClearCullingRenderers()
{
    // Removal uses the same function and user data pair that was registered.
    for (Renderer* renderer : m_CullingRenderers)
        ObjectEventList::Remove(renderer->GetEventList(), &Animation::OnRendererEvent, this);
    m_CullingRenderers.clear();
}

void Animation::CollectCullingRenderers(Transform& transform)
{
    // At most one renderer per game object is taken, then the children are visited recursively.
    // Objects attached later are not seen until the renderers are gathered again.
    if (Renderer* renderer = transform.GetGameObject().QueryComponent<Renderer>())
    {
        m_CullingRenderers.push_back(renderer);
        ObjectEventList::Add(renderer->GetEventList(), &Animation::OnRendererEvent, this);
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectCullingRenderers(transform.GetChild(i));
}

void Animation::RebuildCullingRenderers()
{
    ClearCullingRenderers();
    if (GetGameObjectPtr() != nullptr && GetGameObject().GetTransformPtr() != nullptr)
        CollectCullingRenderers(*GetGameObject().GetTransformPtr());
    UpdateVisibility();
}

void Animation::UpdateVisibility()
{
    // Remains false without any renderers, so a component culled by renderers that has none is not
    // listed for updates.
    bool visible = false;
    for (const Renderer* renderer : m_CullingRenderers)
        visible = visible || (renderer->IsInScene() && renderer->IsVisibleInScene());
    SetVisible(visible);
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    // Read before AddToManager, which unlinks the node. Only a change from unlisted to listed
    // updates the pose, so a repeated visible event costs no extra update.
    const bool wasListed = m_ManagerNode.IsInList();
    AddToManager();
    // Becoming visible brings the pose up to date at once.
    if (!wasListed && m_ManagerNode.IsInList())
        UpdateAnimation(AnimationState::GetGlobalTime());
}

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    // The two bools before this do not fill an aligned unit, so the stream is realigned for the
    // field that follows.
    transfer.Align();
    if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
    {
        // Version 2 stored whether to animate only while visible, which is culling by renderers.
        if (transfer.IsStoredVersionAtMost(2))
        {
            // Starts from the present culling type, so a value that is not read leaves the choice
            // between always and renderer-based culling unchanged.
            bool onlyIfVisible = m_CullingType != kCullingAlwaysAnimate;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = onlyIfVisible ? kCullingBasedOnRenderers : kCullingAlwaysAnimate;
        }
    }
    transfer.Transfer(m_CullingType, "m_CullingType");
    // The two retired renderer-based culling types cull as type 1 does.
    if (TransferFunction::kIsReading && (m_CullingType == 2 || m_CullingType == 3))
        m_CullingType = kCullingBasedOnRenderers;
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Animation)

void Animation::InitializeClass()
{
    AnimationClip::SetClipChangedCallback(&AnimationState::ClipUsersChanged);
    AnimationManager::StaticInitialize();
    // The same update serves both steps: it picks its list by whether a fixed step runs.
    InstallPlayerLoopStep(kPlayerLoopFixedUpdateLegacyFixedAnimationUpdate, &AnimationManager::UpdateStep);
    InstallPlayerLoopStep(kPlayerLoopPreLateUpdateLegacyAnimationUpdate, &AnimationManager::UpdateStep);
    AnimationStateNetworkProvider::StaticInitialize();
    // Data saved under the older names is read into the present ones. The second pair feeds the
    // version 2 conversion in Transfer.
    RegisterAllowedFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterAllowedFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::SetTransformWrittenCallback(TransformWrittenCallback callback)
{
    // There is a single callback for all components: a later call replaces the earlier one, and
    // null turns the notification off.
    s_AnimationTransformWritten = callback;
}

void Animation::CleanupClass()
{
    s_AnimationTransformWritten = nullptr;
    AnimationClip::SetClipChangedCallback(nullptr);
    AnimationStateNetworkProvider::StaticDestroy();
    // The loop steps call into the manager, so they are removed before it is destroyed.
    InstallPlayerLoopStep(kPlayerLoopPreLateUpdateLegacyAnimationUpdate, nullptr);
    InstallPlayerLoopStep(kPlayerLoopFixedUpdateLegacyFixedAnimationUpdate, nullptr);
    AnimationManager::StaticDestroy();
}

void Animation::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &Animation::InitializeClass;
    callbacks.cleanup = &Animation::CleanupClass;
    RegisterObjectClassOf<Animation>("Animation", "", "Animation", 111, kClassFlagSealed, callbacks);
}

// ---- Sampling and blending -------------------------------------------------------------------

namespace
{
// Euler curves hold degrees, applied in the scripting rotation order.
constexpr float kDegreesToRadians = 0.017453292f;
// The transform-change kind that physics follows: components animating in the fixed step pass its
// systems with every transform write.
constexpr uint32_t kPhysicsChangeKindMask = 64;

// One value per state: on the stack while it fits in 2000 bytes, else from the temporary allocator.
template<class T>
class StateScratch
{
public:
    // The elements are not initialised in either storage, so callers write each one before reading
    // it.
    explicit StateScratch(size_t count) : m_Heap(kMemTempAlloc)
    {
        // With 4-byte floats the stack holds 2000 / 4 = 500 values, so 501 states go to the
        // allocator; with 8-byte pointers the limit is 250.
        if (count > kStackCount)
        {
            m_Heap.resize_uninitialized(count);
            m_Data = m_Heap.data();
        }
    }
    // m_Data may point into the object's own stack array, so a copied pointer would refer to the
    // source's storage.
    StateScratch(const StateScratch&) = delete;
    StateScratch& operator=(const StateScratch&) = delete;
    T* data() { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    static constexpr size_t kStackCount = 2000 / sizeof(T);
    T m_Stack[kStackCount];
    dynamic_array<T> m_Heap;
    T* m_Data = m_Stack;
};

// Clip curves are sampled through their segment caches; sampling runs on the main thread only.
float SampleFloat(const void* curve, float time)
{
    return const_cast<AnimationCurve*>(static_cast<const AnimationCurve*>(curve))->Evaluate(time);
}

Vector3f SampleVector(const void* curve, float time)
{
    return const_cast<AnimationCurveVec3*>(static_cast<const AnimationCurveVec3*>(curve))->Evaluate(time);
}

Quaternionf EulerDegreesToRotation(const Vector3f& degrees)
{
    return EulerToQuaternion(degrees * kDegreesToRadians, kOrderZXY);
}

Quaternionf SampleRotation(uint32_t type, const void* curve, float time)
{
    // Euler curves are vector curves while the other rotations are quaternion curves, so the type
    // decides the cast and must belong to the curve passed.
    if (type == kBindTransformEuler)
        return EulerDegreesToRotation(SampleVector(curve, time));
    return const_cast<AnimationCurveQuat*>(static_cast<const AnimationCurveQuat*>(curve))->Evaluate(time);
}

// The first key's value: the pose an additive state's samples are measured from.
Vector3f FirstVectorKey(const void* curve)
{
    // Reads key 0 without a check, so the curve must have at least one key.
    return static_cast<const AnimationCurveVec3*>(curve)->m_Curve[0].value;
}

Quaternionf FirstRotationKey(uint32_t type, const void* curve)
{
    if (type == kBindTransformEuler)
        return EulerDegreesToRotation(FirstVectorKey(curve));
    return static_cast<const AnimationCurveQuat*>(curve)->m_Curve[0].value;
}

bool NotifiesAfterWrite(uint32_t type)
{
    // Only these field bindings cause an OnAfterLoad call; transform writes report through their
    // change masks and the written callback instead.
    return type == kBindFloat || type == kBindBool || type == kBindInt || type == kBindDiscreteInt;
}

// Tells each object whose stored fields the blend wrote that they changed, once per run of
// consecutive curves on that object.
class FieldChangeNotifier
{
public:
    // Called after each write. Field writes to A, A, B, A notify A, then B, then A again, each
    // after its run is complete. Transform curves in between do not break a run, and the caller
    // must flush at the end or the last object is not told.
    void Wrote(const BoundCurve& bound)
    {
        if (!NotifiesAfterWrite(bound.targetType) || bound.targetObject == m_Last)
            return;
        Flush();
        m_Last = bound.targetObject;
    }
    void Flush()
    {
        if (m_Last != nullptr)
            m_Last->OnAfterLoad(kAnimationAwakeFromLoad);
        m_Last = nullptr;
    }

private:
    Object* m_Last = nullptr;
};

void TellTransformWritten(Transform& transform)
{
    if (s_AnimationTransformWritten != nullptr)
        s_AnimationTransformWritten(transform);
}

// Blends bound curve `index` over the states that take part (takesPart(k)), with their weights, and
// writes the result; false when no state took part and nothing was written.
template<class TakesPart>
bool BlendBoundCurve(const BoundCurve& bound, size_t index, AnimationState* const* states, const float* weights, size_t count,
                     uint64_t extraSystems, TakesPart takesPart)
{
    const uint32_t type = bound.targetType;
    // Separates a sum that is really zero from no contribution at all; in the latter case the
    // target is left as it is.
    bool any = false;
    if (type == kBindTransformPosition || type == kBindTransformScale)
    {
        Vector3f sum(0.0f, 0.0f, 0.0f);
        for (size_t k = 0; k < count; ++k)
            if (takesPart(k))
            {
                // The weights are used as they come and the sum is not divided by their total: 1
                // at 0.25 and 3 at 0.75 give 2.5.
                sum = sum + SampleVector(states[k]->GetCurves()[index], states[k]->GetWrappedTime()) * weights[k];
                any = true;
            }
        if (!any)
            return false;
        Transform* transform = static_cast<Transform*>(bound.targetObject);
        if (type == kBindTransformPosition)
            transform->SetLocalPositionWithMask(sum, extraSystems);
        else
            transform->SetLocalScaleWithMask(sum, extraSystems);
        TellTransformWritten(*transform);
        return true;
    }
    if (type == kBindTransformRotation || type == kBindTransformEuler)
    {
        // Starts from all zeros and not from the identity, which would join the sum as an extra
        // rotation. FinishBlendedRotation turns the sum into the rotation that is stored.
        Quaternionf acc(0.0f, 0.0f, 0.0f, 0.0f);
        for (size_t k = 0; k < count; ++k)
            if (takesPart(k))
            {
                AccumulateBlendedRotation(acc, SampleRotation(type, states[k]->GetCurves()[index], states[k]->GetWrappedTime()), weights[k]);
                any = true;
            }
        if (!any)
            return false;
        Transform* transform = static_cast<Transform*>(bound.targetObject);
        transform->SetLocalRotationWithMask(FinishBlendedRotation(acc), extraSystems);
        TellTransformWritten(*transform);
        return true;
    }
    // Unbound curves keep their place so that the index still matches the states' curve tables,
    // but they write nothing.
    if (type == kUnbound)
        return false;
    float value = 0.0f;
    int heaviest = -1;
    float heaviestWeight = kLegacyMinBlendWeight;
    for (size_t k = 0; k < count; ++k)
    {
        if (!takesPart(k))
            continue;
        any = true;
        if (type == kBindDiscreteInt)
        {
            // Discrete integers are not averaged, since mixing 2 and 5 could give a number that
            // neither clip holds. The heaviest state wins, and on a tie the earlier one: weights
            // 0.2, 0.4, 0.4 choose index 1.
            if (weights[k] > heaviestWeight)
            {
                heaviestWeight = weights[k];
                heaviest = int(k);
            }
        }
        else
        {
            value += SampleFloat(states[k]->GetCurves()[index], states[k]->GetWrappedTime()) * weights[k];
        }
    }
    if (!any)
        return false;
    // If states took part but none weighed more than the minimum, no heaviest was found and 0 is
    // written.
    if (type == kBindDiscreteInt)
        value = heaviest >= 0 ? SampleFloat(states[heaviest]->GetCurves()[index], states[heaviest]->GetWrappedTime()) : 0.0f;
    ApplyFloatToBinding(bound, value);
    return true;
}

const void* StateCurve(const AnimationState& state, size_t index)
{
    // A state without a table is treated like one whose clip has no curve for this index.
    return state.GetCurves() != nullptr ? state.GetCurves()[index] : nullptr;
}
}

void Animation::ValidateBindings()
{
    // Only raises the flag; SampleAndApply tests it right afterwards and does the rebuild.
    if (!m_Bindings.Validate())
        m_DirtyMask |= kRebindCurves;
}

void Animation::RebuildBindings()
{
    m_DirtyMask &= ~uint32_t(kRebindCurves);
    // The state masks on the bound curves belong to the old bindings. Dropping the active list
    // leads BuildActiveStates to compute them again.
    m_ActiveStateCount = 0;
    // Slot i holds the clip of state i, and the tables are handed back by the same index below, so
    // the state list must not be reordered in between.
    StateScratch<AnimationClip*> clips(m_AnimationStates.size());
    for (size_t i = 0; i < m_AnimationStates.size(); ++i)
        clips[i] = m_AnimationStates[i]->GetClip();
    Transform* root = GetGameObject().GetTransformPtr();
    if (root == nullptr)
    {
        m_Bindings.Clear();
        // The tables belonged to the bindings just cleared, so no state may keep a pointer to
        // them.
        for (AnimationState* state : m_AnimationStates)
            state->SetCurves(nullptr);
        return;
    }
    m_Bindings.Rebuild(*root, clips.data(), m_AnimationStates.size());
    for (size_t i = 0; i < m_AnimationStates.size(); ++i)
        m_AnimationStates[i]->SetCurves(m_Bindings.GetClipCurves(i));
}

ActiveStatesResult Animation::BuildActiveStates()
{
    const ActiveStatesResult result = CollectActiveStates(m_AnimationStates.data(), m_AnimationStates.size(), m_ActiveStates, m_ActiveStateCount);
    // With an unchanged active list the masks from the last change still hold, and on overflow
    // they are not used.
    if (result != ActiveStatesResult::kChanged)
        return result;
    for (size_t i = 0; i < m_Bindings.GetBoundCurves().size(); ++i)
    {
        uint32_t mask = 0;
        // Bit k stands for active state k: a curve present in states 0 and 2 gets 1 + 4 = 5. The
        // mask has 32 bits, which bounds how many active states this scheme can describe.
        for (int k = 0; k < m_ActiveStateCount; ++k)
            if (StateCurve(*m_ActiveStates[k], i) != nullptr)
                mask |= 1u << k;
        m_Bindings.GetBoundCurves()[i].stateMask = mask;
    }
    return result;
}

void Animation::BlendActiveStates(uint64_t extraSystems)
{
    const size_t count = size_t(m_ActiveStateCount);
    float weights[kLegacyMaxActiveStates];
    bool included[kLegacyMaxActiveStates];
    FieldChangeNotifier notifier;
    const dynamic_array<BoundCurve>& curves = m_Bindings.GetBoundCurves();
    uint32_t weightsMask = 0;
    bool haveWeights = false;
    for (size_t i = 0; i < curves.size(); ++i)
    {
        const BoundCurve& bound = curves[i];
        const uint32_t mask = bound.stateMask;
        // No active state animates this curve, so its target keeps its value.
        if (mask == 0)
            continue;
        // The layer weights depend only on which states have the curve, so neighbouring curves
        // with equal masks share one computation. Masks 5, 5, 3 need two.
        if (!haveWeights || mask != weightsMask)
        {
            for (size_t k = 0; k < count; ++k)
                included[k] = (mask & (1u << k)) != 0;
            ComputeLayerWeights(m_ActiveStates, count, included, weights);
            weightsMask = mask;
            haveWeights = true;
        }
        if (BlendBoundCurve(bound, i, m_ActiveStates, weights, count, extraSystems, [mask](size_t k) { return (mask & (1u << k)) != 0; }))
            notifier.Wrote(bound);
    }
    notifier.Flush();
}

// Fallback for more active states than the fixed arrays and masks can take. It considers every
// state and computes the weights anew for each curve, which costs more but sets no limit on the
// number of states.
void Animation::BlendAllStates(uint64_t extraSystems)
{
    const size_t count = m_AnimationStates.size();
    StateScratch<float> weights(count);
    StateScratch<bool> included(count);
    FieldChangeNotifier notifier;
    AnimationState* const* states = m_AnimationStates.data();
    const dynamic_array<BoundCurve>& curves = m_Bindings.GetBoundCurves();
    for (size_t i = 0; i < curves.size(); ++i)
    {
        for (size_t k = 0; k < count; ++k)
            included[k] = IsLegacyBlendCandidate(*states[k]) && StateCurve(*states[k], i) != nullptr;
        ComputeLayerWeights(states, count, included.data(), weights.data());
        const float* w = weights.data();
        const bool* in = included.data();
        // The weight is tested as well, so a candidate that the layers above leave with next to
        // nothing is not sampled.
        if (BlendBoundCurve(curves[i], i, states, w, count, extraSystems,
                            [w, in](size_t k) { return in[k] && w[k] > kLegacyMinBlendWeight; }))
            notifier.Wrote(curves[i]);
    }
    notifier.Flush();
}

void Animation::ApplyAdditiveStates(uint64_t extraSystems)
{
    const size_t count = m_AnimationStates.size();
    StateScratch<AnimationState*> additive(count);
    size_t additiveCount = 0;
    // The filtered list keeps the order of the sorted states, which matters for rotations below.
    for (AnimationState* state : m_AnimationStates)
        if (IsLegacyAdditiveCandidate(*state))
            additive[additiveCount++] = state;
    if (additiveCount == 0)
        return;
    const dynamic_array<BoundCurve>& curves = m_Bindings.GetBoundCurves();
    for (size_t i = 0; i < curves.size(); ++i)
    {
        const uint32_t type = curves[i].targetType;
        // Additive states affect transforms only. The range test relies on the four transform
        // binding types lying together between position and Euler.
        if (type < kBindTransformPosition || type > kBindTransformEuler)
            continue;
        Transform* transform = static_cast<Transform*>(curves[i].targetObject);
        bool any = false;
        if (type == kBindTransformPosition || type == kBindTransformScale)
        {
            // Starts from the value now stored in the transform, so this pass has to run after the
            // normal blend has written its result.
            Vector3f value = type == kBindTransformPosition ? transform->GetLocalPosition() : transform->GetLocalScale();
            for (size_t k = 0; k < additiveCount; ++k)
            {
                const void* curve = StateCurve(*additive[k], i);
                if (curve == nullptr)
                    continue;
                // Each state adds its distance from its own first key, so a sample equal to that
                // key has nothing to add.
                const Vector3f reference = FirstVectorKey(curve);
                const Vector3f sample = SampleVector(curve, additive[k]->GetWrappedTime());
                const float weight = additive[k]->GetWeight();
                value = value + Vector3f(AdditiveScalarDelta(reference.x, sample.x, weight), AdditiveScalarDelta(reference.y, sample.y, weight),
                                         AdditiveScalarDelta(reference.z, sample.z, weight));
                any = true;
            }
            if (!any)
                continue;
            if (type == kBindTransformPosition)
                transform->SetLocalPositionWithMask(value, extraSystems);
            else
                transform->SetLocalScaleWithMask(value, extraSystems);
            TellTransformWritten(*transform);
            continue;
        }
        Quaternionf value = transform->GetLocalRotation();
        for (size_t k = 0; k < additiveCount; ++k)
        {
            const void* curve = StateCurve(*additive[k], i);
            if (curve == nullptr)
                continue;
            const Quaternionf sample = SampleRotation(type, curve, additive[k]->GetWrappedTime());
            // Quaternion products depend on order: each delta is applied on the right, in the
            // frame turned by the states before it.
            value = value * AdditiveRotationDelta(FirstRotationKey(type, curve), sample, additive[k]->GetWeight());
            any = true;
        }
        if (any)
        {
            transform->SetLocalRotationWithMask(FinishBlendedRotation(value), extraSystems);
            TellTransformWritten(*transform);
        }
    }
}

void Animation::SampleAndApply()
{
    // The order here matters: bindings are checked and rebuilt first, then the states are sorted,
    // and only then is the active list collected from both.
    ValidateBindings();
    if (m_DirtyMask & kRebindCurves)
        RebuildBindings();
    if (m_DirtyMask & kSortStates)
    {
        // The sort is stable, so states that compare equal keep their order and the blend does not
        // change from one sort to the next. Each state carries its own curve table, so sorting
        // after a rebind is harmless.
        std::stable_sort(m_AnimationStates.begin(), m_AnimationStates.end(),
                         [](const AnimationState* a, const AnimationState* b) { return LegacyStateBlendsBefore(*a, *b); });
        m_DirtyMask &= ~uint32_t(kSortStates);
        m_ActiveStateCount = 0;
    }
    if (m_Bindings.GetBoundCurves().empty())
        return;
    uint64_t extraSystems = 0;
    // Stays zero for components not animating with physics, whose writes then mark no additional
    // systems.
    if (m_AnimatePhysics && GetTransformChangeDispatchPtr() != nullptr)
        extraSystems = GetTransformChangeDispatchPtr()->GetSystemsForChangeTypes(kPhysicsChangeKindMask);
    const ActiveStatesResult active = BuildActiveStates();
    // On overflow the cached active list cannot represent all states, so this is tested before the
    // count.
    if (active == ActiveStatesResult::kOverflow)
        BlendAllStates(extraSystems);
    else if (m_ActiveStateCount > 0)
        BlendActiveStates(extraSystems);
    ApplyAdditiveStates(extraSystems);
    // The trees are queued after all writes are done, once per affected transform instead of once
    // per written curve.
    for (Transform* transform : m_Bindings.GetAffectedTransforms())
        transform->QueueHierarchyForDispatch();
}

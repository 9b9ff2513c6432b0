/*
 * Gives an animation node its default behaviour: passes, collections and binding propagation go on
 * to the animation inputs in port order, and an override changes what a class does differently.
 * Two bounded walks cross the graph, one down past playables of another kind, one up to the
 * topmost playable. A connection made here raises a flag that HasConnectionsChanged finds from
 * above and PropagateBinding lowers on its way down. MarkNeedsRebind reports upward through the
 * root walk, and Bind lowers the node's own rebind flag.
 */
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Director/Core/PlayableGraph.h"

namespace
{
// Connections do not forbid a cycle of script playables, so every walk along ports stops after
// as many steps as the graph has playables.
int PlayableWalkLimit(const Playable* playable)
{
    // Without a graph there is no count to go by, so the walk gets 65536 steps. A graph of 5
    // playables gives 6, enough for a walk that repeats none.
    constexpr int kUnlistedWalkLimit = 1 << 16;
    const PlayableGraph* graph = playable->GetGraph();
    return graph != nullptr ? graph->GetPlayableCount() + 1 : kUnlistedWalkLimit;
}

AnimationPlayable* AsAnimationPlayable(Playable* playable)
{
    return playable != nullptr && playable->GetKind() == 0 ? static_cast<AnimationPlayable*>(playable) : nullptr;
}
} // namespace

AnimationPlayable::AnimationPlayable(int kind)
    : Playable(kind)
    , m_Allocator(*this)
{
}

// The asset reference would be released here; nothing sets one while the engine's asset-reference
// storage does not exist, so it is always 0.
AnimationPlayable::~AnimationPlayable() = default;

bool AnimationPlayable::SetInputConnection(Playable* source, int inputIndex, int sourceOutputPort)
{
    const bool connected = Playable::SetInputConnection(source, inputIndex, sourceOutputPort);
    // Raised even when the base refuses the connection, so a failed call also counts as a change.
    m_ConnectionsChanged = true;
    return connected;
}

void AnimationPlayable::OnDestroy()
{
    // Unbind is virtual, and an override frees its records there through m_Allocator. It has to
    // run while the object is whole; from this class's destructor the override would no longer be
    // reached.
    Unbind();
    Playable::OnDestroy();
}

ScriptingClassPtr AnimationPlayable::GetScriptClass() const
{
    return Playable::GetScriptClass();
}

bool AnimationPlayable::IsScriptClass(ScriptingClassPtr klass) const
{
    return Playable::IsScriptClass(klass);
}

AnimationPlayable* AnimationPlayable::FindAnimationInputBehind(int index) const
{
    const Playable* current = this;
    int port = index;
    for (int steps = PlayableWalkLimit(this); steps > 0; --steps)
    {
        if (port < 0 || port >= current->GetInputCount())
            return nullptr;
        Playable* source = current->GetInput(port);
        if (source == nullptr)
            return nullptr;
        if (source->GetKind() == 0)
            return static_cast<AnimationPlayable*>(source);
        // The port number carries over: if the input is fed by output port 2 of a script playable,
        // the walk goes on at that playable's input 2, which the range test above then checks.
        port = current->GetInputSourcePort(port);
        current = source;
    }
    return nullptr;
}

Playable* FindRootAnimationPlayable(Playable* playable, int kind)
{
    Playable* current = playable;
    for (int steps = current != nullptr ? PlayableWalkLimit(current) : 0; steps > 0; --steps)
    {
        if (current->GetOutputCount() > 1)
            return nullptr;
        Playable* consumer = current->GetOutput(0);
        if (consumer == nullptr)
            return current->GetKind() == kind ? current : nullptr;
        // The kind of current itself is not tested on this way out, so a walk started at a
        // playable of another kind can return that playable.
        if (consumer->GetKind() != kind)
            return current;
        current = consumer;
    }
    return nullptr;
}

void AnimationPlayable::MarkNeedsRebind()
{
    m_NeedsRebind = true;
    // A null root, from a fork above or a walk that ran out of steps, leaves just the own flag
    // set.
    AnimationPlayable* root = AsAnimationPlayable(FindRootAnimationPlayable(this, 0));
    if (root != nullptr && root != this)
        root->m_SubtreeChanged = true;
}

bool AnimationPlayable::ConnectQuiet(Playable* source, Playable* target, int sourceOutputPort, int targetInputPort)
{
    const bool connected = Playable::Connect(source, target, sourceOutputPort, targetInputPort);
    // Both flags end up false whatever they were before, and also when the connection was refused.
    if (AnimationPlayable* animation = AsAnimationPlayable(source))
        animation->m_ConnectionsChanged = false;
    if (AnimationPlayable* animation = AsAnimationPlayable(target))
        animation->m_ConnectionsChanged = false;
    return connected;
}

void AnimationPlayable::EvaluateFirstPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input,
                                          Morvane::animation::AnimationNodeOutput& output)
{
    // Weights and delays are not looked at here; the inputs share one output record, so mixing is
    // up to an override.
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* animation = GetAnimationInput(i))
            animation->EvaluateFirstPass(bindings, input, output);
    }
}

void AnimationPlayable::EvaluateSecondPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, AnimationPassOutput& output)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* animation = GetAnimationInput(i))
            animation->EvaluateSecondPass(bindings, input, output);
    }
}

void AnimationPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* animation = GetAnimationInput(i))
            animation->CollectAnimationClips(clips);
    }
}

void AnimationPlayable::PropagateBinding(const AnimatorBindingRecord& bindings, Morvane::animation::AnimationNodeOutput* context)
{
    // An override has to call this version or lower the flag itself, or HasConnectionsChanged
    // keeps answering true for the tree.
    m_ConnectionsChanged = false;
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* animation = GetAnimationInput(i))
            animation->PropagateBinding(bindings, context);
    }
}

void AnimationPlayable::CollectAnimationEvents(dynamic_array<AnimationClipEventRecord>& events, float weight)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        // Weights multiply down the tree: called with 0.5, an input of weight 0.4 passes on 0.2.
        if (AnimationPlayable* animation = GetAnimationInput(i))
            animation->CollectAnimationEvents(events, weight * GetInputWeight(i));
    }
}

void AnimationPlayable::CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* animation = GetAnimationInput(i))
            animation->CollectControllerPlayables(playables);
    }
}

void AnimationPlayable::CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* animation = GetAnimationInput(i))
            animation->CollectClipPlayables(playables);
    }
}

void AnimationPlayable::RegisterAssetUsers(UserList& users)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* animation = GetAnimationInput(i))
            animation->RegisterAssetUsers(users);
    }
}

void AnimationPlayable::Bind(const AnimatorBindingRecord&)
{
    m_Bound = true;
    m_NeedsRebind = false;
}

void AnimationPlayable::Unbind()
{
    m_Bound = false;
}

bool AnimationPlayable::HasConnectionsChanged() const
{
    if (m_ConnectionsChanged)
        return true;
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const AnimationPlayable* animation = GetAnimationInput(i);
        if (animation != nullptr && animation->HasConnectionsChanged())
            return true;
    }
    return false;
}

bool AnimationPlayable::WritesRootDirectly(float weight) const
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const AnimationPlayable* animation = GetAnimationInput(i);
        // The weight goes down unscaled, unlike in CollectAnimationEvents, and the first input
        // that answers true ends the search.
        if (animation != nullptr && animation->WritesRootDirectly(weight))
            return true;
    }
    return false;
}

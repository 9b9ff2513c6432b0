#pragma once
// The base of every playable that produces animation values. To the director it is an ordinary
// playable of kind 0; to the Animator it is a tree of nodes bound once to the Animator's binding
// record and then evaluated in two passes per frame into node outputs. Playables of another kind
// between two animation playables are looked through along their ports. The node's runtime records
// come from the allocator it embeds, out of its graph's heap. Binding, connections and flags
// change on the main thread; the two passes may run on a job worker while the main thread leaves
// the graph alone.
#include <cstdint>
#include <type_traits>
#include "Runtime/Animation/Director/AnimationRecordAllocator.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationClip;
class AnimationClipPlayable;
class AnimatorControllerPlayable;
class Object;
class UserList;
struct AnimationClipEventRecord;
struct AnimationPassInput;
struct AnimationPassOutput;
struct AnimatorBindingRecord;
namespace Morvane::animation
{
struct AnimationNodeOutput;
}

class AnimationPlayable : public Playable
{
public:
    explicit AnimationPlayable(int kind = 0);
    ~AnimationPlayable() override;

    bool SetInputConnection(Playable* source, int inputIndex, int sourceOutputPort) override;
    void OnDestroy() override;
    ScriptingClassPtr GetScriptClass() const override;
    bool IsScriptClass(ScriptingClassPtr klass) const override;

    // The animation operations, in the order every animation playable keeps them.
    virtual void RequestBind(const AnimatorBindingRecord& bindings) { Bind(bindings); }
    virtual void EvaluateFirstPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input,
                                   Morvane::animation::AnimationNodeOutput& output);
    virtual void EvaluateSecondPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, AnimationPassOutput& output);
    virtual void CollectAnimationClips(dynamic_array<AnimationClip*>& clips);
    // The Animator starts it with a null context; the controller playable hands each layer's node
    // output to that layer's playables.
    virtual void PropagateBinding(const AnimatorBindingRecord& bindings, Morvane::animation::AnimationNodeOutput* context);
    virtual void CollectAnimationEvents(dynamic_array<AnimationClipEventRecord>& events, float weight);
    virtual void CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables);
    virtual void CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables);
    virtual void RegisterAssetUsers(UserList& users);
    virtual void Bind(const AnimatorBindingRecord& bindings);
    virtual void Unbind();
    virtual bool HasConnectionsChanged() const;
    virtual bool WritesRootDirectly(float weight) const;
    virtual Object* GetAnimationAsset() const { return nullptr; }
    virtual void SetPreviousEventWeight(float) {}

    // The animation playable feeding input index, looking through playables of another kind along
    // their ports; null past the inputs, for an empty port, or for a walk longer than the graph.
    AnimationPlayable* GetAnimationInput(int index) const;
    // Asks the Animator to rebind: the own flag, and the subtree flag of the topmost animation
    // playable above when that is another playable.
    void MarkNeedsRebind();
    // Playable::Connect without marking either side's connections as changed; for playables that
    // build their own sub-graph.
    static bool ConnectQuiet(Playable* source, Playable* target, int sourceOutputPort, int targetInputPort);

    bool IsBound() const { return m_Bound; }
    bool NeedsRebind() const { return m_NeedsRebind; }
    bool IsSubtreeChanged() const { return m_SubtreeChanged; }
    void SetSubtreeChanged(bool changed) { m_SubtreeChanged = changed; }
    bool NeedsBindingPropagation() const { return m_NeedsBindingPropagation; }
    void SetNeedsBindingPropagation(bool needs) { m_NeedsBindingPropagation = needs; }
    bool GetConnectionsChangedFlag() const { return m_ConnectionsChanged; }
    void SetConnectionsChangedFlag(bool changed) { m_ConnectionsChanged = changed; }
    uint32_t GetAssetReference() const { return m_AssetReference; }
    RuntimeBaseAllocator& GetAllocator() { return m_Allocator; }

    // The input's weight, with its animation playable, when the weight is positive and the
    // playable exists and is not delayed; else 0 and null.
    float GetLiveInputWeight(int index, AnimationPlayable*& input) const;

protected:
    // The flags each pass checks come before the allocator that only binding uses; the allocator
    // carves the records from the graph's heap (AnimatorFrame bench: a graph's walk then reads
    // its nodes and records together).
    bool m_ConnectionsChanged = false;
    bool m_NeedsBindingPropagation = false;
    bool m_NeedsRebind = false;
    bool m_SubtreeChanged = false;
    bool m_Bound = false;
    AnimationRecordAllocator m_Allocator;
    // Nothing in this system sets it yet: the engine's asset-reference storage is not built.
    uint32_t m_AssetReference = 0;

private:
    // GetAnimationInput's walk along the ports of playables of another kind.
    AnimationPlayable* FindAnimationInputBehind(int index) const;
};

// The common case, an animation playable at the port (or none), needs no walk and no walk limit;
// inline, as every mixer asks it of every input in both passes of a frame.
inline AnimationPlayable* AnimationPlayable::GetAnimationInput(int index) const
{
    Playable* direct = GetInput(index);
    return direct == nullptr || direct->GetKind() == 0 ? static_cast<AnimationPlayable*>(direct) : FindAnimationInputBehind(index);
}

// Every mixer asks it of every input in both passes of a frame (AnimatorFrame bench): inline.
inline float AnimationPlayable::GetLiveInputWeight(int index, AnimationPlayable*& input) const
{
    input = nullptr;
    const float weight = GetInputWeight(index);
    if (!(weight > 0.0f))
        return 0.0f;
    AnimationPlayable* animation = GetAnimationInput(index);
    if (animation == nullptr || animation->GetDelay() > 0.0)
        return 0.0f;
    input = animation;
    return weight;
}

// The exact-class numbers of the animation playables that ExactPlayableCast answers for.
enum AnimationExactClass : uint16_t
{
    kAnimationExactClassClip = 1,
    kAnimationExactClassBlendTree = 2,
};

// The playable as T when it is of class T; T is a class nothing derives from and its constructor
// sets its number (T::kExactClass), so this answers as a dynamic_cast does for the cost of one
// compare of a field the caller reads beside the ports (the state machines and the controller ask
// it of every tree and leaf each frame).
template<class T>
T* ExactPlayableCast(Playable* playable)
{
    static_assert(std::is_final_v<T>, "an exact cast is a dynamic cast only for a final class");
    static_assert(T::kExactClass != 0, "the class needs an exact-class number of its own");
    return playable != nullptr && playable->GetExactClass() == T::kExactClass ? static_cast<T*>(playable) : nullptr;
}

// The topmost playable of the given kind above playable: a playable with several output ports
// ends the walk with null; a free output port ends it with the playable when it has the kind; a
// consumer of another kind ends it with the current playable. Null for a walk longer than the graph.
Playable* FindRootAnimationPlayable(Playable* playable, int kind);

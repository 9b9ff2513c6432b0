/*
 * Runs an animator controller inside a playable graph: it creates the parameter and state memory,
 * builds a subgraph of layer mixer, state machine mixers, blend trees and clip leaves, and steps
 * the state machines that steer it. A controller change or Rebuild makes memory, subgraph and
 * behaviours in that order. PrepareFrame then evaluates the machines, clears consumed triggers and
 * passes the layer weights on to the mixer. Bind finds the parameters that animation curves drive,
 * and the two evaluation passes treat those apart from the other values. Parameter access and
 * state queries read the same memory the machines work on.
 */
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/Director/AnimationPassRecords.h"
#include "Runtime/Animation/Morvane/AnimationNodeOutput.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Animation/AnimatorBindingRecord.h"
#include "Runtime/Animation/Director/AnimationBlendTreePlayable.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/Animation/Morvane/ControllerConstant.h"
#include "Runtime/Animation/Morvane/ControllerMemory.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/GameCode/CloneObject/CloneObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace anim = Morvane::animation;

namespace
{
constexpr uint32_t kBehaviourCloneHideFlags = 61;

// Answers null for a missing table, an index past the count and an empty entry alike, so callers
// have a single pointer to test. MachineOf and MachineMemoryOf keep the same rule for their
// tables.
const anim::LayerConstant* LayerOf(const anim::ControllerConstant& constant, uint32_t index)
{
    const OffsetPtr<anim::LayerConstant>* layers = constant.m_LayerArray.Get();
    return layers != nullptr && index < constant.m_LayerCount ? layers[index].Get() : nullptr;
}

const anim::StateMachineConstant* MachineOf(const anim::ControllerConstant& constant, uint32_t index)
{
    const OffsetPtr<anim::StateMachineConstant>* machines = constant.m_StateMachineArray.Get();
    return machines != nullptr && index < constant.m_StateMachineCount ? machines[index].Get() : nullptr;
}

anim::StateMachineMemory* MachineMemoryOf(const anim::ControllerMemory& memory, uint32_t index)
{
    const OffsetPtr<anim::StateMachineMemory>* machines = memory.m_StateMachineMemory.Get();
    return machines != nullptr && index < memory.m_StateMachineCount ? machines[index].Get() : nullptr;
}

template<class T>
T* NewSubGraphPlayable(PlayableGraph* graph)
{
    T* playable = graph->CreatePlayable<T>();
    if (playable != nullptr)
        playable->SetCreationTag(AnimatorControllerPlayable::kSubGraphCreationTag);
    return playable;
}

// Compares representations, not values: 0.0f and -0.0f count as different, and a NaN equals the
// same NaN. ApplyLayerWeights therefore skips a store only when it would leave the very same bits.
bool SameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// A leaf whose clip has no events, and which has no inputs to ask in turn, collects nothing and
// changes nothing when asked (its previous event weight moves only with events): the call is left
// out, as most clips carry no events and every weighted leaf would be asked every frame.
bool CollectsNothing(const AnimationClipPlayable& clip)
{
    const AnimationClip* animation = clip.GetClip();
    return clip.GetInputCount() == 0 && (animation == nullptr || animation->GetEvents().empty());
}

bool SharedBetweenAnimators(const MonoBehaviour& behaviour)
{
    // A behaviour without a script cache counts as not shared, so it is cloned on creation and its
    // clone destroyed again.
    const MonoScriptCache* cache = behaviour.GetScriptCache();
    return cache != nullptr && cache->isSharedBetweenAnimators;
}
} // namespace

AnimatorControllerPlayable::AnimatorControllerPlayable() : AnimationPlayable(0), m_Behaviours(kMemDynamicArray)
{
    SetCreationTag(kCreationTag);
    m_Context.sender = this;
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    ReleaseCurveBindings();
    ReleaseMemory();
    Morvane::memory::DeallocateIfAny(m_Allocator, m_StateMachineMixers);
}

ScriptingClassPtr AnimatorControllerPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animatorControllerPlayable;
}

bool AnimatorControllerPlayable::IsScriptClass(ScriptingClassPtr klass) const
{
    return (klass != nullptr && klass == GetScriptClass()) || AnimationPlayable::IsScriptClass(klass);
}

Object* AnimatorControllerPlayable::GetAnimationAsset() const
{
    return m_Controller;
}

bool AnimatorControllerPlayable::WritesRootDirectly(float weight) const
{
    // Asks only the inputs beside the layer mixer, so a controller whose sole input is that mixer
    // answers false. The first input that says yes settles it.
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const AnimationPlayable* animation = GetAnimationInput(i);
        if (animation != nullptr && animation != m_LayerMixer && animation->WritesRootDirectly(weight))
            return true;
    }
    return false;
}

const StateMachineBehaviourTable* AnimatorControllerPlayable::GetBehaviourTable() const
{
    return m_Controller != nullptr ? m_Controller->GetBehaviourTable() : nullptr;
}

void AnimatorControllerPlayable::SetAnimatorController(RuntimeAnimatorController* controller)
{
    if (controller == m_Controller)
        return;
    // What the previous controller made goes first, as on destruction; a new memory over the old
    // one would leak it and keep the old behaviours. The curve map named the old parameters: none
    // counts as driven until the next binding.
    DestroyBehaviours();
    ReleaseMemory();
    ReleaseCurveBindings();
    m_Controller = controller;
    // The order matters: BuildSubGraph returns early without the constant set here, and
    // InstantiateBehaviours makes nothing while the node is not valid. With a null controller no
    // memory is made, yet BuildSubGraph still tears down the old subgraph before it returns.
    CreateMemory();
    BuildSubGraph();
    InstantiateBehaviours();
    MarkNeedsRebind();
    const uint8_t offMainThread = controller != nullptr && controller->CanEvaluateOffMainThread() ? 1 : 0;
    if (offMainThread != m_EvaluatesOffMainThread)
    {
        m_EvaluatesOffMainThread = offMainThread;
        if (PlayableGraph* graph = GetGraph())
            graph->UpdateJobSafety();
    }
}

void AnimatorControllerPlayable::Rebuild()
{
    // Starts the controller already set from scratch, which SetAnimatorController would turn away
    // as unchanged. Parameters, states and behaviour instances are made anew, so values set before
    // are lost.
    DestroyBehaviours();
    ReleaseMemory();
    ReleaseCurveBindings();
    CreateMemory();
    BuildSubGraph();
    InstantiateBehaviours();
}

void AnimatorControllerPlayable::CreateMemory()
{
    if (m_Controller == nullptr)
        return;
    const anim::ControllerConstant* constant = m_Controller->GetControllerConstant();
    if (constant == nullptr)
    {
        WarningStringObject(Format("The Animator Controller (%s) you have used is not valid. Animations will not play", m_Controller->GetName()).c_str(),
                            m_Controller->GetInstanceID());
        return;
    }
    // Only borrowed from the controller: ReleaseMemory drops the pointer without freeing it, while
    // input, memory and workspace belong to this node.
    m_Memory.constant = constant;
    m_Memory.input = anim::CreateControllerInput(*constant, m_Allocator);
    m_Memory.memory = anim::CreateControllerMemory(*constant, m_Allocator);
    m_Memory.workspace = anim::CreateControllerWorkspace(*constant, m_Allocator);
    // Zero marks memory in the form CreateControllerMemory gives it; CompactMemory and
    // RestoreMemory put the size of their block here. The three parts exist together or not at
    // all: if one allocation fails, the others are released too.
    m_Memory.blockSize = 0;
    if (m_Memory.input == nullptr || m_Memory.memory == nullptr || m_Memory.workspace == nullptr)
        ReleaseMemory();
}

void AnimatorControllerPlayable::ReleaseMemory()
{
    anim::DestroyControllerInput(m_Memory.input, m_Allocator);
    anim::DestroyControllerWorkspace(m_Memory.workspace, m_Allocator);
    // The form decides how the memory goes: a compacted copy is one block and takes a single
    // deallocation, while the original form is taken apart by DestroyControllerMemory. The size
    // must be read before it is reset below.
    if (m_Memory.blockSize != 0)
        Morvane::memory::DeallocateIfAny(m_Allocator, m_Memory.memory);
    else
        anim::DestroyControllerMemory(m_Memory.memory, m_Allocator);
    // Cleared so that a second call does not free anything twice; OnDestroy and the destructor
    // both come through here.
    m_Memory.constant = nullptr;
    m_Memory.input = nullptr;
    m_Memory.memory = nullptr;
    m_Memory.workspace = nullptr;
    m_Memory.blockSize = 0;
}

void AnimatorControllerPlayable::DestroySubGraph()
{
    // Goes through the handle, since the mixer may be gone already. If the handle resolves to
    // nothing, or to a node flagged as destroyed, the graph is not asked to destroy it again.
    if (Playable* mixer = m_LayerMixerHandle.Resolve())
    {
        PlayableGraph* graph = mixer->GetGraph();
        if (graph != nullptr && !mixer->HasFlag(kPlayableDestroyed))
            graph->DestroySubgraph(m_LayerMixerHandle);
    }
    m_LayerMixer = nullptr;
    m_LayerMixerHandle = kNullPlayableHandle;
    if (m_StateMachineMixers != nullptr)
    {
        // The inner arrays are reached through the outer one and so go first. They hold pointers
        // to nodes of the graph, which is why only the arrays are freed here.
        for (uint32_t s = 0; s < m_StateMachineCount; ++s)
            Morvane::memory::DeallocateIfAny(m_Allocator, m_StateMachineMixers[s].mixers);
        m_Allocator.Deallocate(m_StateMachineMixers);
        m_StateMachineMixers = nullptr;
    }
    m_StateMachineCount = 0;
}

void AnimatorControllerPlayable::BuildSubGraph()
{
    // Runs before the validity check, so that a controller without memory also loses the subgraph
    // of its predecessor.
    DestroySubGraph();
    PlayableGraph* graph = GetGraph();
    if (m_Memory.constant == nullptr || !IsValid() || graph == nullptr)
        return;
    const anim::ControllerConstant& constant = *m_Memory.constant;
    m_LayerMixer = NewSubGraphPlayable<AnimationLayerMixerPlayable>(graph);
    m_LayerMixerHandle = m_LayerMixer->GetHandle();
    // With no inputs yet, -1 appends one; on a later build the mixer goes into input 0, which
    // exists by then. PrepareFrame steps nothing unless the mixer stands at input 0.
    AnimationPlayable::ConnectQuiet(m_LayerMixer, this, -1, GetInputCount() == 0 ? -1 : 0);

    m_StateMachineCount = constant.m_StateMachineCount;
    // At least one element is asked for, so that a null result means failure and not a controller
    // without machines. After a failure the mixers are still built, but GetStateMachineMixer finds
    // none of them.
    m_StateMachineMixers = Morvane::memory::NewZeroedArray<MixerArray>(std::max<uint32_t>(m_StateMachineCount, 1), 8, m_Allocator);
    for (uint32_t s = 0; m_StateMachineMixers != nullptr && s < m_StateMachineCount; ++s)
    {
        const anim::StateMachineConstant* machine = MachineOf(constant, s);
        const uint32_t count = machine != nullptr ? machine->m_SynchronizedLayerCount : 0;
        m_StateMachineMixers[s].mixers = count == 0 ? nullptr : Morvane::memory::NewZeroedArray<AnimationStateMachineMixerPlayable*>(count, 8, m_Allocator);
        m_StateMachineMixers[s].count = m_StateMachineMixers[s].mixers != nullptr ? count : 0;
    }

    const float* layerWeights = m_Memory.memory->m_LayerWeights.Get();
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const anim::LayerConstant* layer = LayerOf(constant, i);
        if (layer == nullptr)
            continue;
        const uint32_t s = layer->m_StateMachineIndex;
        const uint32_t k = layer->m_StateMachineSynchronizedLayerIndex;
        // The mixer made below starts with its pose at input 2, the wiring without an
        // interruption, so the memory must not still claim one.
        if (anim::StateMachineMemory* machineMemory = MachineMemoryOf(*m_Memory.memory, s))
            machineMemory->m_InInterruptedTransition = false;
        AnimationStateMachineMixerPlayable* mixer = NewSubGraphPlayable<AnimationStateMachineMixerPlayable>(graph);
        AnimationPlayable::ConnectQuiet(mixer, m_LayerMixer, -1, -1);
        m_LayerMixer->SetInputWeight(int(i), i == 0 ? 1.0f : (layerWeights != nullptr && i < m_Memory.memory->m_LayerCount ? layerWeights[i] : 0.0f));
        const anim::StateMachineWorkspace* machineWorkspace =
            s < m_Memory.workspace->m_StateMachineCount ? m_Memory.workspace->m_StateMachineWorkspace[s] : nullptr;
        const int leaves = machineWorkspace != nullptr ? machineWorkspace->maxLeaves : 0;
        // Side 0 is the current state's tree and side 1 the next one's. The pose playable is
        // appended after the clip leaves: with 4 leaves the clips take inputs 0 to 3 and the pose
        // input 4, muted at first. Code that walks the clips therefore stops before the last
        // input.
        for (int side = 0; side < 2; ++side)
        {
            AnimationBlendTreePlayable* tree = NewSubGraphPlayable<AnimationBlendTreePlayable>(graph);
            AnimationPlayable::ConnectQuiet(tree, mixer, -1, -1);
            tree->CreateClipInputs(graph, leaves);
            AnimationPlayable::ConnectQuiet(NewSubGraphPlayable<AnimationPosePlayable>(graph), tree, -1, -1);
            tree->SetInputWeight(leaves, 0.0f);
        }
        AnimationPlayable::ConnectQuiet(NewSubGraphPlayable<AnimationPosePlayable>(graph), mixer, -1, -1);
        mixer->SetMixerState(2);
        mixer->SetInputWeight(0, 1.0f);
        mixer->SetInputWeight(1, 0.0f);
        mixer->SetInputWeight(2, 0.0f);
        mixer->SetConnectionsChangedFlag(false);
        // Entries that no layer fills stay null from the zeroed array, so users of the table have
        // to test each one.
        if (m_StateMachineMixers != nullptr && s < m_StateMachineCount && k < m_StateMachineMixers[s].count)
            m_StateMachineMixers[s].mixers[k] = mixer;
    }

    uint8_t* consumed = m_Memory.workspace->m_ConsumedTriggers;
    const anim::ValueArray* values = m_Memory.memory->m_Values.Get();
    if (consumed != nullptr && values != nullptr)
        memset(consumed, 0, values->m_BoolCount);
    // Comes after the mixer table is filled, because PrepareStateMachineInput puts each machine's
    // row of mixers into its output. The machines start with a time step of 0.
    for (uint32_t s = 0; s < m_StateMachineCount; ++s)
    {
        anim::StateMachineInput input;
        if (!PrepareStateMachineInput(s, 0.0f, input))
            continue;
        anim::InitializeStateMachine(*MachineOf(constant, s), input, *m_Memory.workspace->m_StateMachineOutput[s], *MachineMemoryOf(*m_Memory.memory, s),
                                     *m_Memory.workspace->m_StateMachineWorkspace[s]);
    }
    ApplyLayerWeights();
}

// Fills the input and the workspace for one machine. A true result means that its constant,
// memory, output and workspace exist, and callers then dereference them without tests. The motion
// set weights lie in one buffer that the machines use in turn, so a machine has to be run before
// the next one is prepared.
bool AnimatorControllerPlayable::PrepareStateMachineInput(uint32_t s, float deltaTime, anim::StateMachineInput& input)
{
    const anim::ControllerConstant& constant = *m_Memory.constant;
    anim::ControllerMemory& memory = *m_Memory.memory;
    anim::ControllerWorkspace& workspace = *m_Memory.workspace;
    const anim::StateMachineConstant* machine = MachineOf(constant, s);
    anim::StateMachineMemory* machineMemory = MachineMemoryOf(memory, s);
    if (machine == nullptr || machineMemory == nullptr || s >= workspace.m_StateMachineCount || workspace.m_StateMachineWorkspace[s] == nullptr ||
        workspace.m_StateMachineOutput[s] == nullptr)
        return false;
    input.deltaTime = deltaTime;
    const AnimationSetBindings* set = m_Controller != nullptr ? m_Controller->GetAnimationSetBindings() : nullptr;
    input.animationSet = set != nullptr ? set->set : nullptr;
    // Asked after the set: an override controller builds its clips' constants with it.
    if (m_Controller != nullptr)
    {
        input.clips = m_Controller->GetClipConstants();
        input.clipCount = m_Controller->GetClipConstantCount();
    }
    input.speed = m_Memory.input->m_SpeedFactor;
    input.values = memory.m_Values.Get();
    input.motionSetWeights = workspace.m_MotionSetWeights;
    input.firstEval = memory.m_FirstEval;
    input.messageContext = &m_Context;
    const float* layerWeights = memory.m_LayerWeights.Get();
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const anim::LayerConstant* layer = LayerOf(constant, l);
        if (layer == nullptr || layer->m_StateMachineIndex != s)
            continue;
        const uint32_t k = layer->m_StateMachineSynchronizedLayerIndex;
        // The layer with synchronized index 0 leads its machine: it gives the layer index and the
        // goto request, while the others only add a motion set weight.
        if (k == 0)
        {
            input.layerIndex = int32_t(l);
            if (l < m_Memory.input->m_LayerCount)
                input.gotoRequest = &m_Memory.input->m_GotoStateRequests[l];
        }
        if (workspace.m_MotionSetWeights != nullptr && k < machine->m_SynchronizedLayerCount)
        {
            // A synchronized layer counts here only if it affects timing: at weight 0.3 its entry
            // is 0.3 with the option and 0 without, while the leading layer has 1 whatever its
            // stored weight.
            const float weight = layerWeights != nullptr && l < memory.m_LayerCount ? layerWeights[l] : 0.0f;
            workspace.m_MotionSetWeights[k] = k == 0 ? 1.0f : (layer->m_SyncedLayerAffectsTiming ? weight : 0.0f);
        }
    }
    anim::StateMachineWorkspace& machineWorkspace = *workspace.m_StateMachineWorkspace[s];
    machineWorkspace.valueConstant = constant.m_Values.Get();
    machineWorkspace.consumedTriggers = workspace.m_ConsumedTriggers;
    machineWorkspace.consumedTriggerCount = workspace.m_ConsumedTriggers != nullptr && input.values != nullptr ? input.values->m_BoolCount : 0;
    workspace.m_StateMachineOutput[s]->mixers = m_StateMachineMixers != nullptr && s < m_StateMachineCount ? m_StateMachineMixers[s].mixers : nullptr;
    return true;
}

void AnimatorControllerPlayable::PrepareFrame(const FrameData& frameData, const VisitContext&)
{
    // In playback the state comes from RestoreMemory, and stepping the machines here would
    // overwrite it.
    if (!IsValid() || m_LayerMixer == nullptr || GetInput(0) != m_LayerMixer || m_Memory.memory->m_InPlayback)
        return;
    const float deltaTime = float(frameData.deltaTime);
    // m_FirstEval goes 0, 1, 2: the first frame with a time step other than 0 makes it 1, and
    // AcknowledgeFirstEvaluation makes it 2. Frames of length 0 before that leave it at 0.
    if (deltaTime != 0.0f && m_Memory.memory->m_FirstEval == 0)
        m_Memory.memory->m_FirstEval = 1;
    EvaluateStateMachines(deltaTime);
}

void AnimatorControllerPlayable::EvaluateStateMachines(float deltaTime)
{
    if (!IsValid())
        return;
    // Starts from false and is raised again below if a machine is in an interrupted transition or
    // its output uses the pose input.
    SetNeedsBindingPropagation(false);
    anim::ControllerMemory& memory = *m_Memory.memory;
    anim::ValueArray* values = memory.m_Values.Get();
    uint8_t* consumed = m_Memory.workspace->m_ConsumedTriggers;
    // The flags are collected over all machines and applied after the loop: a trigger that machine
    // 0 consumes is reset here only once machine 1 has run too.
    if (consumed != nullptr && values != nullptr)
        memset(consumed, 0, values->m_BoolCount);
    for (uint32_t s = 0; s < m_StateMachineCount; ++s)
    {
        anim::StateMachineInput input;
        if (!PrepareStateMachineInput(s, deltaTime, input))
            continue;
        anim::StateMachineMemory& machineMemory = *MachineMemoryOf(memory, s);
        anim::StateMachineOutput& output = *m_Memory.workspace->m_StateMachineOutput[s];
        anim::EvaluateStateMachine(*MachineOf(*m_Memory.constant, s), input, output, machineMemory, *m_Memory.workspace->m_StateMachineWorkspace[s]);
        // A behaviour may have released the memory: nothing of it may be touched any more.
        if (anim::IsStateMachineAborted(input))
            return;
        if (machineMemory.m_InInterruptedTransition || output.usesPoseInput)
            SetNeedsBindingPropagation(true);
        machineMemory.m_ResetPlayableGraph = false;
    }
    if (consumed != nullptr && values != nullptr)
    {
        // Only flagged entries go to 0; a trigger that was not consumed stays set for the next
        // evaluation.
        for (uint32_t i = 0; i < values->m_BoolCount; ++i)
        {
            if (consumed[i] != 0)
                values->m_BoolValues.Get()[i] = 0;
        }
    }
    // Runs after the machines, since their memory holds the automatic weights that go into the
    // input weights.
    ApplyLayerWeights();
    // The root search answers only playables of kind 0, which are all animation playables: no
    // type search is needed every frame.
    if (AnimationPlayable* root = static_cast<AnimationPlayable*>(FindRootAnimationPlayable(this, 0)))
    {
        if (NeedsRebind() || IsSubtreeChanged() || !IsBound())
            root->SetSubtreeChanged(true);
        if (NeedsBindingPropagation())
            root->SetNeedsBindingPropagation(true);
    }
}

void AnimatorControllerPlayable::ApplyLayerWeights()
{
    if (m_LayerMixer == nullptr || !IsValid())
        return;
    const anim::ControllerConstant& constant = *m_Memory.constant;
    const float* layerWeights = m_Memory.memory->m_LayerWeights.Get();
    // While the mixer's layer records follow its inputs its setters only store, and storing what a
    // layer holds already (to the bit) changes nothing: such a layer is left alone. Otherwise the
    // setters run, which also make the records follow.
    const bool recordsFollow = m_LayerMixer->GetLayerCount() == m_LayerMixer->GetInputCount();
    for (uint32_t i = 0; i < constant.m_LayerCount && int(i) < m_LayerMixer->GetInputCount(); ++i)
    {
        const anim::LayerConstant* layer = LayerOf(constant, i);
        if (layer == nullptr)
            continue;
        const float w = layerWeights != nullptr && i < m_Memory.memory->m_LayerCount ? layerWeights[i] : 0.0f;
        float autoWeight = 0.0f;
        if (const anim::StateMachineMemory* machineMemory = MachineMemoryOf(*m_Memory.memory, layer->m_StateMachineIndex))
        {
            const float* weights = machineMemory->m_SynchronizedLayerAutoWeightArray.Get();
            const uint32_t k = layer->m_StateMachineSynchronizedLayerIndex;
            autoWeight = weights != nullptr && k < machineMemory->m_SynchronizedLayerCount ? weights[k] : 0.0f;
        }
        // Two weights go out: with a stored weight of 0.5 and an automatic weight of 0.8 the input
        // weight is 0.4 and the layer weight 0.5. Layer 0 has 1 for both. Missing machine memory
        // or a missing array gives an automatic weight of 0 and so mutes the input.
        const float inputWeight = i == 0 ? 1.0f : w * autoWeight;
        const float layerWeight = i == 0 ? 1.0f : w;
        const bool additive = layer->m_LayerBlendingMode == anim::kLayerBlendingAdditive;
        if (recordsFollow && SameBits(m_LayerMixer->GetInputWeight(int(i)), inputWeight) && SameBits(m_LayerMixer->GetLayerWeight(int(i)), layerWeight) &&
            (m_LayerMixer->GetLayerConst(int(i))->additive != 0) == additive)
            continue;
        m_LayerMixer->SetInputWeight(int(i), inputWeight);
        m_LayerMixer->SetLayerWeight(int(i), layerWeight);
        m_LayerMixer->SetLayerAdditive(int(i), additive);
    }
}

// Points the leaves of both blend trees at the clips of the machines' current and next states, by
// taking each state's blend tree for the synchronized layer and resolving its clip indices in the
// animation set.
void AnimatorControllerPlayable::AssignClips()
{
    if (!IsValid() || m_StateMachineMixers == nullptr)
        return;
    const AnimationSetBindings* set = m_Controller->GetAnimationSetBindings();
    const anim::AnimationSet* animationSet = set != nullptr ? set->set : nullptr;
    for (uint32_t s = 0; s < m_StateMachineCount; ++s)
    {
        const anim::StateMachineConstant* machine = MachineOf(*m_Memory.constant, s);
        const anim::StateMachineMemory* machineMemory = MachineMemoryOf(*m_Memory.memory, s);
        if (machine == nullptr || machineMemory == nullptr)
            continue;
        for (uint32_t k = 0; k < m_StateMachineMixers[s].count; ++k)
        {
            AnimationStateMachineMixerPlayable* mixer = m_StateMachineMixers[s].mixers[k];
            if (mixer == nullptr)
                continue;
            // Input 1 belongs to the next state in both wirings of the mixer. Input 0 has the
            // current state's tree except while the mixer state is 0, when the pose stands there
            // and that side is left out.
            const std::pair<int, uint32_t> sides[2] = {{1, machineMemory->m_NextStateIndex}, {0, machineMemory->m_CurrentStateIndex}};
            for (const auto& [input, stateIndex] : sides)
            {
                if (input == 0 && mixer->GetMixerState() == 0)
                    continue;
                if (stateIndex >= machine->m_StateCount)
                    continue;
                const anim::StateConstant* state = machine->m_StateArray.Get()[stateIndex].Get();
                AnimationBlendTreePlayable* tree = ExactPlayableCast<AnimationBlendTreePlayable>(mixer->GetInput(input));
                const anim::BlendTreeConstant* blendTree = state != nullptr ? anim::GetStateBlendTree(*state, k) : nullptr;
                if (tree == nullptr || blendTree == nullptr)
                    continue;
                // Counts clip nodes, not all nodes: for nodes with no clip, clip 7 and clip 3,
                // input 0 gets clip 7 and input 1 gets clip 3. The last input is the tree's pose
                // and is not used, hence the test with next + 1. Leaves past the last clip node
                // keep the clip they had.
                int next = 0;
                for (uint32_t n = 0; n < blendTree->nodeCount; ++n)
                {
                    const anim::BlendTreeNodeConstant* node = blendTree->nodes.Get()[n].Get();
                    if (node == nullptr || node->clipIndex == anim::BlendTreeNodeConstant::kNoClip)
                        continue;
                    AnimationClipPlayable* clip = next + 1 < tree->GetInputCount() ? ExactPlayableCast<AnimationClipPlayable>(tree->GetInput(next)) : nullptr;
                    ++next;
                    if (clip != nullptr)
                    {
                        // An index outside the set, or a missing set, clears the leaf instead of
                        // leaving the clip of an earlier state on it.
                        const bool inSet = animationSet != nullptr && node->clipIndex < animationSet->clipCount;
                        clip->SetClip(inSet ? const_cast<AnimationClip*>(animationSet->clips[node->clipIndex].clip) : nullptr);
                    }
                }
            }
        }
    }
}

void AnimatorControllerPlayable::AcknowledgeFirstEvaluation()
{
    // Only 1 moves on to 2, so a call before the first frame with a time step has no effect, and a
    // repeated call changes nothing.
    if (IsValid() && m_Memory.memory->m_FirstEval == 1)
        m_Memory.memory->m_FirstEval = 2;
}

AnimationStateMachineMixerPlayable* AnimatorControllerPlayable::GetStateMachineMixer(uint32_t stateMachine, uint32_t synchronizedLayer) const
{
    // The entry returned may be null as well, for a synchronized index that no layer filled in
    // BuildSubGraph.
    if (m_StateMachineMixers == nullptr || stateMachine >= m_StateMachineCount || synchronizedLayer >= m_StateMachineMixers[stateMachine].count)
        return nullptr;
    return m_StateMachineMixers[stateMachine].mixers[synchronizedLayer];
}

void AnimatorControllerPlayable::OnDestroy()
{
    ReleaseCurveBindings();
    DestroySubGraph();
    DestroyBehaviours();
    ReleaseMemory();
    AnimationPlayable::OnDestroy();
}

void AnimatorControllerPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Controller == nullptr)
        return;
    // Appends to the list without clearing it. IDs that do not resolve to an animation clip are
    // left out, and a clip listed twice is added twice.
    for (const int32_t id : m_Controller->GetAnimationClips())
    {
        if (AnimationClip* clip = dynamic_pptr_cast<AnimationClip>(Object::IDToPointer(id)))
            clips.push_back(clip);
    }
}

void AnimatorControllerPlayable::PropagateBinding(const AnimatorBindingRecord& bindings, anim::AnimationNodeOutput*)
{
    if (!IsValid() || m_LayerMixer == nullptr)
        return;
    // Each layer is bound against the output the layer mixer keeps for it, not against the output
    // passed in, which is not used. The pending flag is cleared once the layers have been served.
    for (int i = 0; i < m_LayerMixer->GetInputCount(); ++i)
    {
        if (AnimationPlayable* layer = m_LayerMixer->GetAnimationInput(i))
            layer->PropagateBinding(bindings, const_cast<anim::AnimationNodeOutput*>(m_LayerMixer->GetLayerOutput(i)));
    }
    SetNeedsBindingPropagation(false);
}

// Asks clip leaves for events with the product of the weights on their path: layer 0.5, outer
// weight 1, side 0.4 and leaf 0.25 give 0.05. The layer weight is the mixer's input weight, so it
// already contains the automatic weight, and a layer at 0 is skipped with all its leaves.
void AnimatorControllerPlayable::CollectAnimationEvents(dynamic_array<AnimationClipEventRecord>& events, float weight)
{
    if (!IsValid() || m_LayerMixer == nullptr)
        return;
    const anim::ControllerConstant& constant = *m_Memory.constant;
    for (uint32_t i = 0; i < constant.m_LayerCount && int(i) < m_LayerMixer->GetInputCount(); ++i)
    {
        const float layerWeight = m_LayerMixer->GetInputWeight(int(i));
        const anim::LayerConstant* layer = LayerOf(constant, i);
        if (layerWeight == 0.0f || layer == nullptr)
            continue;
        const uint32_t s = layer->m_StateMachineIndex;
        AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(s, layer->m_StateMachineSynchronizedLayerIndex);
        const anim::StateMachineOutput* output = s < m_Memory.workspace->m_StateMachineCount ? m_Memory.workspace->m_StateMachineOutput[s] : nullptr;
        if (mixer == nullptr || output == nullptr)
            continue;
        const float d = layerWeight * weight;
        for (int side = 0; side < 2; ++side)
        {
            if (side == 0)
            {
                // The current side stands at input 0 only while no interrupted pose holds it.
                std::atomic_thread_fence(std::memory_order_seq_cst);
                const int mixerState = mixer->GetMixerState();
                std::atomic_thread_fence(std::memory_order_seq_cst);
                if (mixerState == 0)
                    continue;
            }
            // A tree with a single input has no room for a clip beside its pose, so there is
            // nothing to ask.
            AnimationBlendTreePlayable* tree = ExactPlayableCast<AnimationBlendTreePlayable>(mixer->GetInput(side));
            if (tree == nullptr || tree->GetInputCount() <= 1)
                continue;
            const float w = mixer->GetInputWeight(side);
            const int32_t code = side == 0 ? output->stateCode : output->transitionCode;
            for (int k = 0; k + 1 < tree->GetInputCount(); ++k)
            {
                AnimationClipPlayable* clip = ExactPlayableCast<AnimationClipPlayable>(tree->GetInput(k));
                if (clip == nullptr)
                    continue;
                const float u = tree->GetInputWeight(k);
                // A leaf without weight is not asked for events. It is given the weight of its
                // whole side as the previous event weight instead, unless that is 0 or less.
                if (u == 0.0f)
                {
                    if (d * w > 0.0f)
                        clip->SetPreviousEventWeight(d * w);
                }
                else if (((code & 3) != 0 || d * w * u != 0.0f) && !CollectsNothing(*clip))
                {
                    // The bit of value 2 in the code sends the events with weight 0, and either of
                    // the two low bits has the leaf asked even when the product is 0. With both
                    // bits clear, a zero product leaves the leaf out.
                    clip->CollectAnimationEvents(events, (code & 2) != 0 ? 0.0f : d * w * u);
                }
            }
        }
    }
}

void AnimatorControllerPlayable::CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables)
{
    playables.push_back(this);
}

void AnimatorControllerPlayable::RegisterAssetUsers(UserList& users)
{
    if (m_Controller != nullptr)
        m_Controller->AddUser(users);
    AnimationPlayable::RegisterAssetUsers(users);
}

void AnimatorControllerPlayable::Bind(const AnimatorBindingRecord& bindings)
{
    // Binding again needs an Unbind first. Without memory there are no parameters to match, and
    // the node stays unbound.
    if (IsBound() || m_Controller == nullptr || !IsValid())
        return;
    const anim::ControllerConstant& constant = *m_Memory.constant;
    ReleaseCurveBindings();
    const anim::ValueArrayConstant* parameters = constant.m_Values.Get();
    const uint32_t parameterCount = parameters != nullptr ? parameters->m_Count : 0;
    // Maps each parameter to the index of the float binding that drives it, with -1 for none. The
    // minimum of one element keeps a controller without parameters from asking for an empty array.
    m_CurveDrivenMap = Morvane::memory::NewZeroedArray<int32_t>(std::max<uint32_t>(parameterCount, 1), 4, m_Allocator);
    m_CurveDrivenMapCount = m_CurveDrivenMap != nullptr ? parameterCount : 0;
    for (uint32_t p = 0; p < m_CurveDrivenMapCount; ++p)
        m_CurveDrivenMap[p] = -1;
    // Only plain Animator curves of the root name a parameter: a muscle curve's attribute is an
    // index, not a name's hash.
    for (uint32_t i = 0; bindings.floatBindings != nullptr && i < bindings.floatBindingCount; ++i)
    {
        const GenericBinding& binding = bindings.floatBindings[i];
        if (binding.path != 0 || binding.customType != 0 || !IsAnimatorClassID(binding.typeID))
            continue;
        // If two bindings name the same parameter, the later one wins.
        const int32_t parameter = anim::FindValueIndex(parameters, binding.attribute);
        if (parameter >= 0 && uint32_t(parameter) < m_CurveDrivenMapCount)
            m_CurveDrivenMap[parameter] = int32_t(i);
    }
    m_Context.animator = bindings.animator;
    for (uint32_t i = 0; m_LayerMixer != nullptr && i < constant.m_LayerCount && int(i) < m_LayerMixer->GetInputCount(); ++i)
    {
        if (const anim::LayerConstant* layer = LayerOf(constant, i))
            m_LayerMixer->SetLayerMasks(int(i), layer->m_BodyMask, layer->m_SkeletonMask.Get());
    }
    if (bindings.valueConstant != nullptr)
    {
        // Must be set before the loop below, as BoundFloatOf looks bindings up in it; without it
        // no parameter counts as driven. The layout is borrowed from the bindings, while the
        // values and the mask are this node's own copies, because the entries of driven floats are
        // altered in them.
        m_BoundConstant = bindings.valueConstant;
        m_BoundValues = anim::CreateValueArray(*bindings.valueConstant, m_Allocator);
        m_PassMask = anim::CreateValueArrayMask(*bindings.valueConstant, m_Allocator);
        if (m_BoundValues != nullptr && bindings.defaultValues != nullptr)
            anim::ValueArrayCopy(*bindings.defaultValues, *m_BoundValues);
    }
    // The map holds binding indices, not float slots: parameter 2 driven by binding 5, whose entry
    // is a float with index 3, has 5 in the map and 3 from BoundFloatOf. The count later decides
    // whether the passes need any extra work.
    m_CurveDrivenCount = 0;
    for (uint32_t p = 0; p < m_CurveDrivenMapCount; ++p)
    {
        // A binding the value layout does not hold as a float drives nothing.
        if (m_CurveDrivenMap[p] >= 0 && BoundFloatOf(m_CurveDrivenMap[p]) < 0)
            m_CurveDrivenMap[p] = -1;
        m_CurveDrivenCount += m_CurveDrivenMap[p] >= 0 ? 1 : 0;
    }
    // Needs the count from above, because the copy returns at once when it is 0. The driven slots
    // of the defaults now have the parameters' current values instead of the defaults from the
    // bindings.
    if (m_BoundValues != nullptr)
        CopyCurveDrivenValues(*m_BoundValues, false, false);
    AnimationPlayable::Bind(bindings);
}

void AnimatorControllerPlayable::Unbind()
{
    if (IsBound())
        ReleaseCurveBindings();
    AnimationPlayable::Unbind();
}

void AnimatorControllerPlayable::ReleaseCurveBindings()
{
    // After this no parameter counts as driven: GetCurveDrivingParameter gives -1, and the setters
    // accept values again until the next Bind.
    Morvane::memory::DeallocateIfAny(m_Allocator, m_CurveDrivenMap);
    anim::DestroyValueArray(m_BoundValues, m_Allocator);
    anim::DestroyValueArrayMask(m_PassMask, m_Allocator);
    m_CurveDrivenMap = nullptr;
    m_CurveDrivenMapCount = 0;
    m_CurveDrivenCount = 0;
    m_BoundConstant = nullptr;
    m_BoundValues = nullptr;
    m_PassMask = nullptr;
}

int32_t AnimatorControllerPlayable::GetCurveDrivingParameter(uint32_t parameter) const
{
    return m_CurveDrivenMap != nullptr && parameter < m_CurveDrivenMapCount ? m_CurveDrivenMap[parameter] : -1;
}

int32_t AnimatorControllerPlayable::BoundFloatOf(int32_t binding) const
{
    // Turns a binding index into a slot of the float array. The -1 of a parameter that is not
    // driven comes out as -1 again, as does an entry of another type.
    if (m_BoundConstant == nullptr || binding < 0 || uint32_t(binding) >= m_BoundConstant->m_Count)
        return -1;
    const anim::ValueConstant& entry = m_BoundConstant->m_ValueArray.Get()[binding];
    return entry.m_Type == anim::kFloatType ? int32_t(entry.m_Index) : -1;
}

// Moves driven floats between a value array in the bound layout and the parameters. With
// toParameters the given array is read and the parameter memory written; otherwise the source is
// the controller's defaults or the current parameters, as constantDefaults says. The two layouts
// number their floats separately, so each value is read at one index and written at the other.
void AnimatorControllerPlayable::CopyCurveDrivenValues(anim::ValueArray& values, bool toParameters, bool constantDefaults) const
{
    if (m_CurveDrivenCount == 0 || !IsValid())
        return;
    const anim::ValueArrayConstant* parameters = m_Memory.constant->m_Values.Get();
    const anim::ValueArray* source = constantDefaults ? m_Memory.constant->m_DefaultValues.Get() : m_Memory.memory->m_Values.Get();
    anim::ValueArray* memoryValues = m_Memory.memory->m_Values.Get();
    if (parameters == nullptr || source == nullptr || memoryValues == nullptr)
        return;
    for (uint32_t p = 0; p < m_CurveDrivenMapCount; ++p)
    {
        const int32_t bound = BoundFloatOf(m_CurveDrivenMap[p]);
        const anim::ValueConstant& parameter = parameters->m_ValueArray.Get()[p];
        if (bound < 0 || parameter.m_Type != anim::kFloatType || uint32_t(bound) >= values.m_FloatCount)
            continue;
        if (toParameters)
        {
            if (parameter.m_Index < memoryValues->m_FloatCount)
                memoryValues->m_FloatValues.Get()[parameter.m_Index] = values.m_FloatValues.Get()[bound];
        }
        else if (parameter.m_Index < source->m_FloatCount)
            values.m_FloatValues.Get()[bound] = source->m_FloatValues.Get()[parameter.m_Index];
    }
}

void AnimatorControllerPlayable::MarkCurveDrivenFloats(anim::ValueArrayMask& mask, bool marked) const
{
    // Touches the driven slots alone; the other entries keep what ValueArrayMaskCopy put there.
    for (uint32_t p = 0; p < m_CurveDrivenMapCount; ++p)
    {
        const int32_t bound = BoundFloatOf(m_CurveDrivenMap[p]);
        if (bound >= 0 && uint32_t(bound) < mask.m_FloatCount)
            mask.m_FloatValues.Get()[bound] = marked ? 1 : 0;
    }
}

void AnimatorControllerPlayable::EvaluateFirstPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, anim::AnimationNodeOutput& output)
{
    if (m_CurveDrivenCount == 0 || m_BoundValues == nullptr || output.m_Values == nullptr)
    {
        AnimationPlayable::EvaluateFirstPass(bindings, input, output);
        return;
    }
    // The caller's input is const, so a copy is made in which the defaults and the mask can be
    // exchanged for this node's own.
    AnimationPassInput pass = input;
    pass.defaultValues = m_BoundValues;
    if (input.valueMask != nullptr && m_PassMask != nullptr)
    {
        // Driven floats are marked even where the caller's mask leaves them out, since the
        // parameters are read back from the output below.
        anim::ValueArrayMaskCopy(*input.valueMask, *m_PassMask);
        MarkCurveDrivenFloats(*m_PassMask, true);
        pass.valueMask = m_PassMask;
    }
    // Seeds the driven slots with the controller's defaults, not with the current parameters,
    // which may still have the curve result of an earlier pass. A slot that evaluation leaves
    // alone thus gives the parameter its default back.
    CopyCurveDrivenValues(*output.m_Values, false, true);
    AnimationPlayable::EvaluateFirstPass(bindings, pass, output);
    // The curves' values become the parameters' for this frame's state machines and scripts.
    CopyCurveDrivenValues(*output.m_Values, true, false);
}

void AnimatorControllerPlayable::EvaluateSecondPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, AnimationPassOutput& output)
{
    if (m_CurveDrivenCount == 0 || m_BoundValues == nullptr)
    {
        AnimationPlayable::EvaluateSecondPass(bindings, input, output);
        return;
    }
    AnimationPassInput pass = input;
    pass.defaultValues = m_BoundValues;
    if (input.valueMask != nullptr && m_PassMask != nullptr)
    {
        anim::ValueArrayMaskCopy(*input.valueMask, *m_PassMask);
        // The reverse of the first pass: the driven floats stand for parameters, which were read
        // back there already, so they are taken out of this one.
        MarkCurveDrivenFloats(*m_PassMask, false);
        pass.valueMask = m_PassMask;
    }
    AnimationPlayable::EvaluateSecondPass(bindings, pass, output);
}

bool AnimatorControllerPlayable::InstantiateBehaviours()
{
    // Existing instances are kept; DestroyBehaviours has to run before new ones can be made.
    if (!IsValid() || !m_Behaviours.empty())
        return true;
    m_Behaviours.reserve(m_Controller->GetBehaviours().size());
    m_Context.playable = this;
    core::string lastClass;
    // Cloning runs the behaviours' Awake, which may change the controller: read its list anew.
    for (size_t i = 0; m_Controller != nullptr && i < m_Controller->GetBehaviours().size(); ++i)
    {
        // Each ID in the controller's list gives one entry, so the two lists match by index: a
        // shared behaviour, or one that does not resolve, keeps its own ID, and a clone that
        // failed is entered as 0.
        const InstanceID id = m_Controller->GetBehaviours()[i];
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(id));
        if (behaviour == nullptr || behaviour->GetClass() == nullptr)
        {
            m_Behaviours.push_back(id);
            continue;
        }
        lastClass = behaviour->ScriptClassName();
        if (SharedBetweenAnimators(*behaviour))
        {
            m_Behaviours.push_back(id);
            continue;
        }
        MonoBehaviour* clone = dynamic_pptr_cast<MonoBehaviour>(CloneObject(behaviour));
        if (clone != nullptr)
            clone->SetHideFlags(kBehaviourCloneHideFlags);
        m_Behaviours.push_back(clone != nullptr ? clone->GetInstanceID() : 0);
    }
    // Entries were made but the list is now gone, so the controller was reset while its behaviours
    // were being cloned. The memory is released along with them, and the message names the class
    // of the last behaviour that resolved.
    if ((m_Controller == nullptr || m_Controller->GetBehaviours().empty()) && !m_Behaviours.empty())
    {
        m_Behaviours.clear();
        ReleaseMemory();
        ErrorString(Format("An animator Reset was caused during %s::Awake. This will lead to undefined behaviour", lastClass.c_str()).c_str());
        return false;
    }
    return !m_Behaviours.empty();
}

void AnimatorControllerPlayable::DestroyBehaviours()
{
    // Destroys the clones. Shared behaviours stand in the list under the controller's own ID and
    // must outlive this node, and IDs that no longer resolve are passed over.
    for (const InstanceID id : m_Behaviours)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(id));
        if (behaviour != nullptr && behaviour->GetClass() != nullptr && !SharedBetweenAnimators(*behaviour))
            DestroyObjectImmediately(behaviour);
    }
    m_Behaviours.clear();
}

// ---- Parameters and queries ----

int32_t AnimatorControllerPlayable::FindParameter(uint32_t id, uint32_t type, bool setter, uint32_t& index) const
{
    // Looks a parameter up by ID and gives its index in the array of its type. The index is
    // written only on success, so callers have to look at the result first.
    if (!IsValid())
        return kParameterControllerInvalid;
    const int32_t found = anim::FindValueIndex(m_Memory.constant->m_Values.Get(), id);
    if (found < 0)
        return kParameterNotFound;
    // A driven parameter refuses setters, because the next first pass would overwrite the value
    // with the curve's; getters are let through.
    if (setter && GetCurveDrivingParameter(uint32_t(found)) >= 0)
        return kParameterControlledByCurve;
    const anim::ValueConstant& entry = m_Memory.constant->m_Values.Get()->m_ValueArray.Get()[found];
    const bool boolean = type == anim::kBoolType;
    // Bools and triggers share one array, so a request for a bool accepts both; float and integer
    // must match exactly.
    if (boolean ? (entry.m_Type != anim::kBoolType && entry.m_Type != anim::kTriggerType) : entry.m_Type != type)
        return kParameterTypeMismatch;
    const anim::ValueArray* values = m_Memory.memory->m_Values.Get();
    const uint32_t count = values == nullptr ? 0 : type == anim::kFloatType ? values->m_FloatCount : type == anim::kIntType ? values->m_IntCount : values->m_BoolCount;
    // The constant's index is held against the memory's array: one past the end is answered as not
    // found rather than read.
    if (entry.m_Index >= count)
        return kParameterNotFound;
    index = entry.m_Index;
    return kParameterSuccess;
}

int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& value) const
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, anim::kFloatType, false, index);
    // The value is written in all cases, as 0 after a failure, so only the result code tells a
    // real 0 from an error. GetInteger and GetBool do the same, with false for a bool.
    value = result == kParameterSuccess ? m_Memory.memory->m_Values.Get()->m_FloatValues.Get()[index] : 0.0f;
    return result;
}

int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, anim::kFloatType, true, index);
    if (result == kParameterSuccess)
        m_Memory.memory->m_Values.Get()->m_FloatValues.Get()[index] = value;
    return result;
}

int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value) const
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, anim::kIntType, false, index);
    value = result == kParameterSuccess ? m_Memory.memory->m_Values.Get()->m_IntValues.Get()[index] : 0;
    return result;
}

int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, anim::kIntType, true, index);
    if (result == kParameterSuccess)
        m_Memory.memory->m_Values.Get()->m_IntValues.Get()[index] = value;
    return result;
}

int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& value) const
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, anim::kBoolType, false, index);
    value = result == kParameterSuccess && m_Memory.memory->m_Values.Get()->m_BoolValues.Get()[index] != 0;
    return result;
}

int32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, anim::kBoolType, true, index);
    // This also sets triggers, since FindParameter accepts them here; a trigger falls back to 0
    // after an evaluation in which a state machine consumed it.
    if (result == kParameterSuccess)
        m_Memory.memory->m_Values.Get()->m_BoolValues.Get()[index] = value ? 1 : 0;
    return result;
}

bool AnimatorControllerPlayable::ValidateLayerIndex(int32_t layer) const
{
    // Without valid memory the answer is false and no warning is given; the warning is kept for a
    // wrong index on a working controller.
    if (!IsValid())
        return false;
    if (layer >= 0 && uint32_t(layer) < m_Memory.constant->m_LayerCount)
        return true;
    WarningStringObject(Format("Invalid Layer Index '%d'", layer).c_str(), m_Controller != nullptr ? m_Controller->GetInstanceID() : 0);
    return false;
}

int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return IsValid() ? int32_t(m_Memory.constant->m_LayerCount) : 0;
}

const anim::StateMachineConstant* AnimatorControllerPlayable::GetLayerStateMachineConstant(int32_t layer) const
{
    if (m_Memory.constant == nullptr || layer < 0)
        return nullptr;
    const anim::LayerConstant* record = LayerOf(*m_Memory.constant, uint32_t(layer));
    return record != nullptr ? MachineOf(*m_Memory.constant, record->m_StateMachineIndex) : nullptr;
}

anim::StateMachineMemory* AnimatorControllerPlayable::GetLayerStateMachineMemory(int32_t layer) const
{
    if (m_Memory.constant == nullptr || m_Memory.memory == nullptr || layer < 0)
        return nullptr;
    // Layers synchronized to one machine share its memory, so they get the same pointer.
    const anim::LayerConstant* record = LayerOf(*m_Memory.constant, uint32_t(layer));
    return record != nullptr ? MachineMemoryOf(*m_Memory.memory, record->m_StateMachineIndex) : nullptr;
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    const anim::StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    return memory != nullptr && memory->m_InTransition;
}

bool AnimatorControllerPlayable::GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const anim::StateMachineConstant* machine = GetLayerStateMachineConstant(layer);
    const anim::StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    if (machine == nullptr || memory == nullptr)
        return false;
    uint32_t index;
    float time, duration, modifier;
    // The selector takes 0 for the current state, 1 for the next, 2 for the exit and 3 for the
    // interrupted one. Only the next state is tied to a running transition; the last two are given
    // whenever their index names a state. Another value gives false.
    switch (which)
    {
        case 0:
            index = memory->m_CurrentStateIndex, time = memory->m_CurrentStatePreviousTime, duration = memory->m_CurrentStateDuration;
            modifier = memory->m_CurrentStateSpeedModifier;
            break;
        case 1:
            if (!memory->m_InTransition)
                return false;
            index = memory->m_NextStateIndex, time = memory->m_NextStatePreviousTime, duration = memory->m_NextStateDuration;
            modifier = memory->m_NextStateSpeedModifier;
            break;
        case 2:
            index = memory->m_ExitStateIndex, time = memory->m_ExitStatePreviousTime, duration = memory->m_ExitStateDuration;
            modifier = memory->m_ExitStateSpeedModifier;
            break;
        case 3:
            index = memory->m_InterruptedStateIndex, time = memory->m_InterruptedStatePreviousTime, duration = memory->m_InterruptedStateDuration;
            modifier = memory->m_InterruptedStateSpeedModifier;
            break;
        default: return false;
    }
    const anim::StateConstant* state = index < machine->m_StateCount && machine->m_StateArray.Get() != nullptr ? machine->m_StateArray.Get()[index].Get() : nullptr;
    if (state == nullptr)
        return false;
    // Up to here info has not been touched, so a false result leaves it as it was. The size is
    // that of the target, so the state's identifiers must be at least as long.
    memcpy(info.stateIdentifiers, state->m_StateIdentifiers, sizeof(info.stateIdentifiers));
    info.time = time;
    info.duration = duration;
    info.speed = state->m_Speed;
    info.speedModifier = modifier;
    info.tag = state->m_TagID;
    info.loop = state->m_Loop ? 1 : 0;
    return true;
}

void AnimatorControllerPlayable::CompactMemory(RuntimeBaseAllocator& allocator)
{
    if (m_Memory.memory == nullptr || m_Memory.blockSize != 0)
        return;
    // The copy is made before the original goes, so a failed copy leaves the memory as it was. A
    // size other than 0 marks the new form for ReleaseMemory, and memory that already is one block
    // is not copied again.
    uint32_t size = 0;
    anim::ControllerMemory* block = AvatarPlayback::CopyControllerMemory(*m_Memory.memory, allocator, size);
    if (block == nullptr)
        return;
    anim::DestroyControllerMemory(m_Memory.memory, m_Allocator);
    m_Memory.memory = block;
    m_Memory.blockSize = size;
}

void AnimatorControllerPlayable::RestoreMemory(const anim::ControllerMemory& recorded, RuntimeBaseAllocator& allocator)
{
    uint32_t size = 0;
    anim::ControllerMemory* restored = nullptr;
    if (m_Memory.memory != nullptr && m_Memory.blockSize != 0)
    {
        // An existing block is overwritten in place, which spares an allocation for each restored
        // record as long as it fits into blockSize bytes.
        Morvane::memory::InPlaceAllocator inPlace(m_Memory.memory, m_Memory.blockSize);
        restored = AvatarPlayback::CopyControllerMemory(recorded, inPlace, size);
    }
    if (restored == nullptr)
    {
        // It does not fit (or there is no block yet): the current memory goes in the form it has.
        if (m_Memory.blockSize != 0)
            Morvane::memory::DeallocateIfAny(m_Allocator, m_Memory.memory);
        else
            anim::DestroyControllerMemory(m_Memory.memory, m_Allocator);
        // Cleared before the new copy is tried: if that fails too, the function returns with no
        // memory rather than with a pointer to what was freed.
        m_Memory.memory = nullptr;
        m_Memory.blockSize = 0;
        restored = AvatarPlayback::CopyControllerMemory(recorded, allocator, size);
        if (restored == nullptr)
            return;
    }
    m_Memory.memory = restored;
    m_Memory.blockSize = size;
    restored->m_InPlayback = true;
    // The mixers follow the restored interruptions: only entries that exist on every side.
    if (m_StateMachineMixers == nullptr || m_StateMachineCount == 0 || m_Memory.workspace == nullptr)
        return;
    for (uint32_t i = 0; i < m_StateMachineMixers[0].count; ++i)
    {
        const anim::StateMachineMemory* machine = MachineMemoryOf(*restored, i);
        if (machine == nullptr || i >= m_Memory.workspace->m_StateMachineCount || m_Memory.workspace->m_StateMachineOutput[i] == nullptr)
            continue;
        if (AnimationStateMachineMixerPlayable* mixer = m_StateMachineMixers[0].mixers[i])
            mixer->UpdateInterruption(machine->m_InInterruptedTransition, m_Memory.workspace->m_StateMachineOutput[i]->clipFlag);
    }
}

// Meant for a constant with one layer, one state machine, one state and one blend tree, as only
// element 0 of each array is visited. The pointers are gathered first and the parts then freed
// from the inside out, because each is found through the one around it. The constant itself goes
// last, after its values have been read from it.
void DestroyRuntimeControllerConstant(anim::ControllerConstant* constant, RuntimeBaseAllocator& allocator)
{
    if (constant == nullptr)
        return;
    anim::LayerConstant* layer = constant->m_LayerArray.IsNull() ? nullptr : constant->m_LayerArray.Get()[0].Get();
    anim::StateMachineConstant* machine = constant->m_StateMachineArray.IsNull() ? nullptr : constant->m_StateMachineArray.Get()[0].Get();
    anim::StateConstant* state = machine == nullptr || machine->m_StateArray.IsNull() ? nullptr : machine->m_StateArray.Get()[0].Get();
    anim::BlendTreeConstant* tree = state == nullptr || state->m_BlendTreeArray.IsNull() ? nullptr : state->m_BlendTreeArray.Get()[0].Get();
    anim::DestroyBlendTreeConstant(tree, allocator);
    anim::DestroyStateConstant(state, allocator);
    anim::DestroyStateMachineConstant(machine, allocator);
    anim::DestroyLayerConstant(layer, allocator);
    anim::DestroyValueArray(constant->m_DefaultValues.Get(), allocator);
    anim::DestroyValueArrayConstant(constant->m_Values.Get(), allocator);
    anim::DestroyControllerConstant(constant, allocator);
}

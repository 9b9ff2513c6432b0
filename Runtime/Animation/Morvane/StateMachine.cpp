/*
 * Runs a state machine of animation states frame by frame and creates and releases the records it
 * works on. The constants describe states, transitions and selectors; the memory record carries
 * times and indices from one evaluation to the next, while the workspace holds per-layer blend
 * tree scratch that the states share. InitializeStateMachine evaluates the current state once,
 * without transitions. EvaluateStateMachine then advances the current state, takes a goto request
 * or the first passing transition, evaluates the next state and sets the mixer weights, in that
 * order, because each step reads what the one before wrote to the memory or the trees. A
 * transition that reaches its end makes the next state current at once, but its mixers are cleaned
 * up only when the following evaluation begins.
 */
#include "Runtime/Animation/Morvane/StateMachine.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Animation/Director/AnimationBlendTreePlayable.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/StateMachineBehaviourSender.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"

namespace Morvane::animation
{
void StateConstant::RegisterFieldRenames()
{
    RegisterAllowedFieldRename("StateConstant", "m_ID", "m_PathID");
    // The code here uses m_SynchronizedLayerCount, and the pair ties data stored as
    // m_MotionSetCount to it. Renaming the field again means changing this entry and its twin for
    // StateMachineConstant.
    RegisterAllowedFieldRename("StateConstant", "m_MotionSetCount", "m_SynchronizedLayerCount");
}

void StateMachineConstant::RegisterFieldRenames()
{
    RegisterAllowedFieldRename("StateMachineConstant", "m_MotionSetCount", "m_SynchronizedLayerCount");
}

// The node count of the biggest tree that some state's layer index selects, used to size one
// workspace that fits whichever state is evaluated. Trees no index names are not counted: trees of
// 3, 9 and 5 nodes with the indices 0, 2 and -1 give 5. Without a usable tree the result is 0.
uint32_t LargestBlendTreeNodeCount(const StateMachineConstant& constant)
{
    uint32_t largest = 0;
    const OffsetPtr<StateConstant>* states = constant.m_StateArray.Get();
    for (uint32_t s = 0; states != nullptr && s < constant.m_StateCount; ++s)
    {
        const StateConstant* state = states[s].Get();
        if (state == nullptr || state->m_BlendTreeIndexArray.IsNull() || state->m_BlendTreeArray.IsNull())
            continue;
        for (uint32_t k = 0; k < state->m_BlendTreeIndexCount; ++k)
        {
            const int32_t index = state->m_BlendTreeIndexArray.Get()[k];
            // -1 and indices past the tree array mean the layer has no motion in this state. The
            // cast is made only after the sign test, so it cannot turn a negative index into a
            // large one.
            if (index < 0 || uint32_t(index) >= state->m_BlendTreeCount)
                continue;
            if (const BlendTreeConstant* tree = state->m_BlendTreeArray.Get()[index].Get())
                largest = std::max(largest, tree->nodeCount);
        }
    }
    return largest;
}

// Starts in the default state with one automatic weight per synchronized layer. Returns null when
// an allocation fails, after giving back what it had taken. With no layers the weight array is not
// allocated, so users test the pointer as well as the count.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, RuntimeBaseAllocator& allocator)
{
    StateMachineMemory* memory = NewBlobRecord<StateMachineMemory>(&allocator, 8);
    if (memory == nullptr)
        return nullptr;
    // The evaluation takes a state index beyond the constant's states as state 0.
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    const uint32_t count = constant.m_SynchronizedLayerCount;
    if (count != 0)
    {
        float* weights = memory::NewZeroedArray<float>(count, 4, allocator);
        if (weights == nullptr)
        {
            allocator.Deallocate(memory);
            return nullptr;
        }
        // The count is stored only together with its array, so the memory never announces weights
        // it lacks.
        memory->m_SynchronizedLayerAutoWeightArray.Set(weights);
        memory->m_SynchronizedLayerCount = count;
    }
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, RuntimeBaseAllocator& allocator)
{
    if (memory == nullptr)
        return;
    memory::DeallocateIfAny(allocator, memory->m_SynchronizedLayerAutoWeightArray.Get());
    allocator.Deallocate(memory);
}

// Builds the scratch records for evaluating blend trees: one input, output and workspace per
// synchronized layer, reused by both sides of a transition and by all states. The result is either
// complete or null; a failure on the way hands the partly built workspace to
// DestroyStateMachineWorkspace.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxLeaves, RuntimeBaseAllocator& allocator)
{
    StateMachineWorkspace* workspace = NewBlobRecord<StateMachineWorkspace>(&allocator, 8);
    if (workspace == nullptr)
        return nullptr;
    // maxLeaves is stored signed, so it is capped first: 0x80000000 becomes 2147483647 instead of
    // a negative number.
    workspace->maxLeaves = int32_t(std::min<uint32_t>(maxLeaves, INT32_MAX));
    StateMachineBlendTreeRecords* records = NewBlobRecord<StateMachineBlendTreeRecords>(&allocator, 8);
    workspace->blendTrees = records;
    if (records == nullptr)
    {
        DestroyStateMachineWorkspace(workspace, allocator);
        return nullptr;
    }
    const uint32_t count = constant.m_SynchronizedLayerCount;
    if (count == 0)
        return workspace;
    records->inputs = memory::NewZeroedArray<BlendTreeInput*>(count, 8, allocator);
    records->outputs = memory::NewZeroedArray<BlendTreeOutput*>(count, 8, allocator);
    records->workspaces = memory::NewZeroedArray<BlendTreeWorkspace*>(count, 8, allocator);
    if (records->inputs == nullptr || records->outputs == nullptr || records->workspaces == nullptr)
    {
        DestroyStateMachineWorkspace(workspace, allocator);
        return nullptr;
    }
    // The count is set only once all three arrays exist, since DestroyStateMachineWorkspace
    // indexes them up to it. After a failure before this point it finds no entries to visit and
    // releases just the arrays that were allocated.
    records->count = count;
    // The layer records serve any state, so each workspace takes the largest tree's node count
    // rather than that of the default state.
    const uint32_t nodes = LargestBlendTreeNodeCount(constant);
    for (uint32_t k = 0; k < count; ++k)
    {
        records->inputs[k] = CreateBlendTreeInput(nullptr, allocator);
        records->outputs[k] = CreateBlendTreeOutput(maxLeaves, allocator);
        records->workspaces[k] = CreateBlendTreeWorkspace(nodes, allocator);
        if (records->inputs[k] == nullptr || records->outputs[k] == nullptr || records->workspaces[k] == nullptr)
        {
            DestroyStateMachineWorkspace(workspace, allocator);
            return nullptr;
        }
    }
    return workspace;
}

// Releases from the inside out: the per-layer records, the arrays that point to them, the blend
// tree record and last the workspace, because each level is reached through the next. It is also
// the cleanup path for a half-built workspace.
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    if (StateMachineBlendTreeRecords* records = workspace->blendTrees)
    {
        for (uint32_t k = 0; k < records->count; ++k)
        {
            DestroyBlendTreeInput(records->inputs[k], allocator);
            DestroyBlendTreeOutput(records->outputs[k], allocator);
            DestroyBlendTreeWorkspace(records->workspaces[k], allocator);
        }
        memory::DeallocateIfAny(allocator, records->inputs);
        memory::DeallocateIfAny(allocator, records->outputs);
        memory::DeallocateIfAny(allocator, records->workspaces);
        allocator.Deallocate(records);
    }
    allocator.Deallocate(workspace);
}

StateMachineOutput* CreateStateMachineOutput(RuntimeBaseAllocator& allocator)
{
    return NewBlobRecord<StateMachineOutput>(&allocator, 8);
}

void DestroyStateMachineOutput(StateMachineOutput* output, RuntimeBaseAllocator& allocator)
{
    memory::DeallocateIfAny(allocator, output);
}

// Releases the state's own arrays and then the record. The transitions and blend trees that the
// array entries lead to are not visited, so whoever owns them has to reach them before this call,
// while the arrays still exist.
void DestroyStateConstant(StateConstant* state, RuntimeBaseAllocator& allocator)
{
    if (state == nullptr)
        return;
    memory::DeallocateIfAny(allocator, state->m_TransitionArray.Get());
    memory::DeallocateIfAny(allocator, state->m_BlendTreeIndexArray.Get());
    memory::DeallocateIfAny(allocator, state->m_BlendTreeArray.Get());
    allocator.Deallocate(state);
}

// Like DestroyStateConstant, this gives back the pointer arrays and the record but not the states,
// transitions and selectors behind the entries.
void DestroyStateMachineConstant(StateMachineConstant* constant, RuntimeBaseAllocator& allocator)
{
    if (constant == nullptr)
        return;
    memory::DeallocateIfAny(allocator, constant->m_StateArray.Get());
    memory::DeallocateIfAny(allocator, constant->m_AnyStateTransitionArray.Get());
    memory::DeallocateIfAny(allocator, constant->m_SelectorStateArray.Get());
    allocator.Deallocate(constant);
}
} // namespace Morvane::animation

// ---------------------------------------------------------------------------------------------
// Queries and evaluation.

namespace Morvane::animation
{
namespace
{
// The duration of a state whose speed is 0: it never completes a cycle. Code that multiplies by a
// duration has to test for it, because 0 times infinity is not a number.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// A transition destination that names nothing. ResolveDestination tests it before it looks at the
// selector range, and answers with state 0.
constexpr uint32_t kNoDestination = 0xFFFFFFFFu;

// Which half of a transition is meant. The current side feeds mixer input 0 and the next side
// input 1; outside a transition only the current side is evaluated.
enum StateSide
{
    kCurrentSide,
    kNextSide
};

// Null for an index past the states, a missing state array or an empty entry, so callers test one
// pointer instead of three conditions.
const StateConstant* StateAt(const StateMachineConstant& constant, uint32_t index)
{
    const OffsetPtr<StateConstant>* states = constant.m_StateArray.Get();
    return states != nullptr && index < constant.m_StateCount ? states[index].Get() : nullptr;
}

// The value of a parameter of the given kinds; false when it is absent or of another kind.
const ValueConstant* FindParameter(const ValueArrayConstant* constant, uint32_t id)
{
    const int32_t index = FindValueIndex(constant, id);
    return index < 0 ? nullptr : &constant->m_ValueArray.Get()[index];
}

// Reads a float parameter by ID; ID 0 stands for "no parameter". On failure the output is left
// untouched, so callers put their default into it first and may ignore the result. The type must
// match exactly: an int parameter is not converted but counts as absent.
bool ReadFloatParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, float& value)
{
    if (id == 0 || values == nullptr)
        return false;
    const ValueConstant* entry = FindParameter(constant, id);
    if (entry == nullptr || entry->m_Type != kFloatType || entry->m_Index >= values->m_FloatCount)
        return false;
    value = values->m_FloatValues.Get()[entry->m_Index];
    return true;
}

// The bool counterpart of ReadFloatParameter, with the same rule that a failed read keeps the
// caller's default. Triggers are a type of their own and are not accepted, although
// EvaluateCondition reads them from the same bool array.
bool ReadBoolParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, bool& value)
{
    if (id == 0 || values == nullptr)
        return false;
    const ValueConstant* entry = FindParameter(constant, id);
    if (entry == nullptr || entry->m_Type != kBoolType || entry->m_Index >= values->m_BoolCount)
        return false;
    value = values->m_BoolValues.Get()[entry->m_Index] != 0;
    return true;
}

// The evaluation's view of one frame: the records it was handed and the side it works on.
struct StateMachineFrame
{
    const StateMachineConstant& constant;
    const StateMachineInput& input;
    StateMachineOutput& output;
    StateMachineMemory& memory;
    StateMachineWorkspace& workspace;

    // 0 without mixers, which turns the loops over the layers' mixers into no-ops. Times and
    // transitions still advance in that case.
    uint32_t SynchronizedLayers() const { return output.mixers == nullptr ? 0 : memory.m_SynchronizedLayerCount; }
    AnimationStateMachineMixerPlayable* Mixer(uint32_t k) const
    {
        return output.mixers != nullptr && k < memory.m_SynchronizedLayerCount ? output.mixers[k] : nullptr;
    }
    // The blend tree playable that a layer's mixer holds for the side. Null when the layer has no
    // mixer or the mixer's input is of another playable type, so callers have to test it.
    AnimationBlendTreePlayable* Tree(uint32_t k, StateSide side) const
    {
        AnimationStateMachineMixerPlayable* mixer = Mixer(k);
        return mixer == nullptr ? nullptr : ExactPlayableCast<AnimationBlendTreePlayable>(mixer->GetBlendTreeInput(side == kCurrentSide));
    }
    uint32_t StateIndex(StateSide side) const { return side == kCurrentSide ? memory.m_CurrentStateIndex : memory.m_NextStateIndex; }
    const StateConstant* State(StateSide side) const { return StateAt(constant, StateIndex(side)); }
    float& PreviousTime(StateSide side) { return side == kCurrentSide ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime; }
    float& Duration(StateSide side) { return side == kCurrentSide ? memory.m_CurrentStateDuration : memory.m_NextStateDuration; }
    float& SpeedModifier(StateSide side) { return side == kCurrentSide ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier; }
    // Without given weights the first layer counts fully and the others not at all, which makes a
    // state's duration that of its first layer alone.
    float MotionSetWeight(uint32_t k) const
    {
        if (input.motionSetWeights != nullptr)
            return input.motionSetWeights[k];
        return k == 0 ? 1.0f : 0.0f;
    }
    // The layers that have both an entry in the state and scratch records in the workspace. The
    // smaller count wins, so a state listing more layers than the workspace was built for does not
    // index past the records.
    uint32_t TreeLayers(const StateConstant& state) const
    {
        const BlendTreeInput* const* inputs = workspace.blendTrees != nullptr ? workspace.blendTrees->inputs : nullptr;
        const uint32_t records = inputs != nullptr ? workspace.blendTrees->count : 0;
        return std::min(state.m_BlendTreeIndexCount, records);
    }
};

// The signed speed of a state, and as a side effect the modifier stored for the side, which the
// leaf times and the transition tests read later. The state's own speed counts by magnitude only,
// so the direction comes from the input speed and the modifier: input 1, modifier -0.5 and state
// speed -2 give -1.
float ComputeStateSpeed(StateMachineFrame& frame, const StateConstant& state, StateSide side)
{
    float modifier = 1.0f;
    ReadFloatParameter(frame.workspace.valueConstant, frame.input.values, state.m_SpeedParameterID, modifier);
    frame.SpeedModifier(side) = modifier;
    return frame.input.speed * modifier * std::fabs(state.m_Speed);
}

// Evaluates the state's blend tree on each layer and returns the weighted duration in seconds at
// speed 1. A missing playable does not stop this: the tree is then evaluated into the scratch
// output just for its duration. Returns 0 when no layer has a tree, which EvaluateState replaces
// by 1.
float ComputeStateDuration(StateMachineFrame& frame, const StateConstant& state, StateSide side)
{
    bool mirror = state.m_Mirror;
    // The constant's own values are loaded first and remain in force when the parameter is missing
    // or has the wrong type.
    ReadBoolParameter(frame.workspace.valueConstant, frame.input.values, state.m_MirrorParameterID, mirror);
    float cycle = state.m_CycleOffset;
    ReadFloatParameter(frame.workspace.valueConstant, frame.input.values, state.m_CycleOffsetParameterID, cycle);
    cycle = std::clamp(cycle, 0.0f, 1.0f);

    float duration = 0.0f;
    const uint32_t layers = frame.TreeLayers(state);
    StateMachineBlendTreeRecords* records = frame.workspace.blendTrees;
    for (uint32_t k = 0; k < layers; ++k)
    {
        AnimationBlendTreePlayable* tree = frame.Tree(k, side);
        if (tree != nullptr)
        {
            // All weights are cleared before the tree is looked up, so that a layer without a
            // motion in this state leaves the loop with none weighted. StateHasMotion depends on
            // this to tell that the layer is empty.
            for (int i = 0; i < tree->GetInputCount(); ++i)
                tree->SetInputWeight(i, 0.0f);
        }
        const BlendTreeConstant* blendTree = GetStateBlendTree(state, k);
        if (blendTree == nullptr)
            continue;
        BlendTreeInput& treeInput = *records->inputs[k];
        BlendTreeOutput& treeOutput = *records->outputs[k];
        BlendTreeWorkspace& treeWorkspace = *records->workspaces[k];
        treeInput.parameters = frame.workspace.valueConstant;
        treeInput.values = frame.input.values;
        if (tree != nullptr)
            tree->ApplyBlendTree(*blendTree, state, treeInput, treeOutput, treeWorkspace, frame.input.clips, frame.input.clipCount, mirror, cycle);
        else
            EvaluateBlendTree(*blendTree, treeInput, treeOutput, treeWorkspace, frame.input.clips, frame.input.clipCount);
        // A higher synchronized layer with a motion takes its weight's share of the time.
        float w = 1.0f;
        // Runs over the higher layers only, and those without a tree take no share. With durations
        // 2 and 4 and weights 1 and 0.25, layer 0 keeps 1 - 0.25 = 0.75 and adds 1.5, layer 1 adds
        // 4 * 0.25 = 1, and the state lasts 2.5 seconds.
        for (uint32_t j = layers; j-- > k + 1;)
        {
            if (GetStateBlendTree(state, j) != nullptr)
                w -= w * frame.MotionSetWeight(j);
        }
        duration += w * treeOutput.duration * frame.MotionSetWeight(k);
    }
    return duration;
}

// Advances one side's state by a frame. State times are normalized, in cycles, so seconds are
// divided by the duration. With a tree duration of 2, a speed of 0.5 and a delta of 0.1, the state
// lasts 4 seconds and moves on by 0.025. The new time comes from a goto request, from the start of
// a requested transition or from the last time plus the step, and is then handed to the leaf
// clips.
void EvaluateState(StateMachineFrame& frame, const StateConstant& state, StateSide side, bool startFromRequest)
{
    StateMachineMemory& memory = frame.memory;
    float d = ComputeStateDuration(frame, state, side);
    // The duration is divided by below, so a state without a timed motion is treated as lasting
    // one second.
    if (d == 0.0f)
        d = 1.0f;
    // The duration before speed is kept, because the frames after an interruption derive a
    // duration from it without evaluating the trees again.
    if (side == kNextSide)
        memory.m_NextStateBaseDuration = d;
    // This call must precede the layer loop: it stores the side's speed modifier, which
    // SetLeafTimes is given there.
    const float s = ComputeStateSpeed(frame, state, side);
    float& duration = frame.Duration(side);
    duration = s == 0.0f ? kInfinity : d / std::fabs(s);
    const float advance = s * frame.input.deltaTime / d;

    float& previous = frame.PreviousTime(side);
    GotoStateRequest* request = frame.input.gotoRequest;
    // Turns seconds into cycles of this state. A state that stands still has an infinite duration
    // and takes no offset.
    const auto offsetTime = [&](float offset) { return std::isinf(duration) ? 0.0f : offset / duration; };
    float t;
    // A request with state ID 0 moves the state under evaluation instead of naming another one.
    // EvaluateTransitionList writes such a request when it starts a transition, and the next state
    // picks it up here. The flag and the offset are cleared so that the jump happens once.
    if (memory.m_ActiveGotoState && request != nullptr && request->stateID == 0)
    {
        t = request->normalizedTime + offsetTime(s < 0.0f ? -request->timeOffset : request->timeOffset);
        // The previous time is set one step behind the new one, so the leaves see an ordinary
        // frame's interval rather than a jump from wherever the state was before.
        previous = t - advance;
        memory.m_ActiveGotoState = false;
        request->timeOffset = 0.0f;
    }
    else if (startFromRequest && request != nullptr)
    {
        // For a requested transition the normalized start time was already stored as the next
        // state's previous time; only the offset in seconds remains to be added.
        t = memory.m_NextStatePreviousTime + offsetTime(request->timeOffset);
        previous = t - advance;
        request->timeOffset = 0.0f;
    }
    else
    {
        t = previous + advance;
    }

    const uint32_t layers = std::min(state.m_BlendTreeIndexCount, frame.SynchronizedLayers());
    for (uint32_t k = 0; k < layers; ++k)
    {
        float clipTime = t;
        // A time parameter replaces the time given to the clips only. The state's own time t goes
        // on advancing, so exit times do not follow the parameter.
        const bool driven = ReadFloatParameter(frame.workspace.valueConstant, frame.input.values, state.m_TimeParameterID, clipTime);
        bool weighted = false;
        if (AnimationBlendTreePlayable* tree = frame.Tree(k, side))
        {
            tree->SetStateMemory(&memory);
            weighted = tree->SetLeafTimes(duration, frame.SpeedModifier(side), driven, clipTime, t, previous);
            // The pose input is used when nothing in the tree is weighted, unless the state is
            // flagged to keep its values. The output flag holds the answer of the last layer that
            // has a tree.
            const bool usePose = !state.m_KeepValuesFlag && !weighted;
            tree->SetPoseWeight(usePose);
            frame.output.usesPoseInput = usePose;
        }
        // Set only while no code has been given, so in a transition the next state's evaluation
        // does not overwrite the code of the current one.
        if (frame.output.stateCode == kStateMachineNothing)
            frame.output.stateCode = frame.input.firstEval == 1 ? kStateMachineEntered : kStateMachineUpdated;
    }
    // Stored last, because SetLeafTimes needs the old and the new time together.
    previous = t;
    frame.output.clipFlag = frame.output.clipFlag || state.m_ClipFlag;
}

// Whether any input of the side's tree is weighted: every caller only tells a count of weighted
// inputs from none, so the first weighted input answers.
bool StateHasMotion(const StateMachineFrame& frame, uint32_t k, StateSide side)
{
    // After an interruption the current side is a frozen pose rather than the state's tree, so it
    // counts as motion without asking the tree's weights.
    if (side == kCurrentSide && frame.memory.m_InInterruptedTransition)
        return true;
    const AnimationBlendTreePlayable* tree = frame.Tree(k, side);
    if (tree == nullptr)
        return false;
    for (int i = 0; i < tree->GetInputCount(); ++i)
    {
        if (tree->GetInputWeight(i) != 0.0f)
            return true;
    }
    return false;
}

// Hands each layer's tree playable on one side the blend tree of that side's state. A layer
// without a motion is assigned null. Needed when a side changes its state or the playable graph
// was reset.
void AssignStateBlendTrees(StateMachineFrame& frame, StateSide side)
{
    const StateConstant* state = frame.State(side);
    if (state == nullptr)
        return;
    for (uint32_t k = 0; k < frame.SynchronizedLayers(); ++k)
    {
        if (AnimationBlendTreePlayable* tree = frame.Tree(k, side))
        {
            tree->SetStateMemory(&frame.memory);
            tree->AssignBlendTree(GetStateBlendTree(*state, k), state, frame.input.animationSet);
        }
    }
}

// Ends the finished transition on every mixer. Clearing the interruption flag here matters to the
// rest of the frame: StateHasMotion would otherwise go on reporting motion for the current side.
void CleanAfterTransition(StateMachineFrame& frame)
{
    for (uint32_t k = 0; k < frame.SynchronizedLayers(); ++k)
    {
        if (AnimationStateMachineMixerPlayable* mixer = frame.Mixer(k))
            mixer->EndTransition();
    }
    frame.memory.m_CleanAfterTransition = false;
    frame.memory.m_InInterruptedTransition = false;
}

// Starts the first transition of the list that passes; order is priority. It fills the memory's
// transition fields and returns true. It returns false when nothing passes, but also when a
// message aborts the machine on the way, so the caller must check for an abort itself before it
// goes on.
bool EvaluateTransitionList(StateMachineFrame& frame, const OffsetPtr<TransitionConstant>* list, uint32_t count, const TransitionTestInput& testInput,
                            TransitionTestResult& result, int32_t sourceIndex)
{
    StateMachineMemory& memory = frame.memory;
    for (uint32_t i = 0; list != nullptr && i < count; ++i)
    {
        const TransitionConstant* transition = list[i].Get();
        if (transition == nullptr)
            continue;
        TestTransition(*transition, frame.workspace.valueConstant, testInput, result);
        // Outside a transition, a transition that may not lead to its own state is skipped when
        // its listed destination is the current state. The result is reset, because the caller
        // later reads a pass and its overshoot as a transition that has started.
        if (result.passed && !transition->m_CanTransitionToSelf && !memory.m_InTransition && transition->m_Destination == memory.m_CurrentStateIndex)
        {
            result = TransitionTestResult();
            continue;
        }
        if (!result.passed)
            continue;
        ConsumeTriggers(transition->m_ConditionArray.Get(), transition->m_ConditionCount, frame.workspace);
        memory.m_InTransition = true;
        // Set before the destination is resolved: ResolveDestination adds flags for the selectors
        // it passes, and a later assignment would wipe them out.
        memory.m_TransitionType = kTransitionFromList;
        memory.m_NextStateIndex = ResolveDestination(frame.constant, transition->m_Destination, frame.input, memory, frame.workspace);
        if (IsStateMachineAborted(frame.input))
            return false;
        memory.m_TransitionIndex = int32_t(i);
        memory.m_TransitionSourceStateIndex = sourceIndex;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionDuration = transition->m_Duration;
        memory.m_TransitionOffset = transition->m_Offset;
        memory.m_TransitionStartTime = transition->m_HasExitTime ? transition->m_ExitTime : testInput.currentTime;
        // The start time of the next state travels through the goto request. ID 0 makes
        // EvaluateState apply it to the next state later in this frame, from the transition's
        // offset.
        memory.m_ActiveGotoState = true;
        memory.m_FixedTransition = transition->m_HasFixedDuration;
        if (GotoStateRequest* request = frame.input.gotoRequest)
        {
            request->stateID = 0;
            request->normalizedTime = transition->m_Offset;
            // The part of the frame after the exit time belongs to the next state, and is passed
            // on in seconds because the two states differ in length. An overshoot of 0.1 in a 2
            // second state is 0.2 seconds, which is 0.05 of a 4 second state.
            request->timeOffset = std::isinf(memory.m_CurrentStateDuration) ? 0.0f : result.overshoot * memory.m_CurrentStateDuration;
        }
        frame.output.transitionCode = kStateMachineEntered;
        return true;
    }
    return false;
}

// The lists one evaluation may test: the any-state list (kind 0), the current state's (kind 1)
// and the next state's (kind 2).
struct TransitionList
{
    const OffsetPtr<TransitionConstant>* transitions = nullptr;
    uint32_t count = 0;
    int32_t sourceIndex = -1;
    int32_t kind = 0;
};

TransitionList StateList(const StateMachineFrame& frame, StateSide side)
{
    TransitionList list;
    list.sourceIndex = int32_t(frame.StateIndex(side));
    list.kind = side == kCurrentSide ? 1 : 2;
    if (const StateConstant* state = frame.State(side))
    {
        list.transitions = state->m_TransitionArray.Get();
        list.count = state->m_TransitionCount;
    }
    return list;
}
} // namespace

// A state answers to each of its three identifiers, and the lowest state index wins when several
// match. Empty entries are skipped; -1 means no state matched.
int32_t FindStateByID(const StateMachineConstant& constant, uint32_t id)
{
    for (uint32_t s = 0; s < constant.m_StateCount; ++s)
    {
        const StateConstant* state = StateAt(constant, s);
        if (state != nullptr && (state->m_StateIdentifiers[2] == id || state->m_StateIdentifiers[1] == id || state->m_StateIdentifiers[0] == id))
            return int32_t(s);
    }
    return -1;
}

// Finds the running transition from the memory's two indices: the position in a list, and the
// state that owns the list, or -1 for the any-state list. Null outside a transition and during one
// started by a goto request, which belongs to no list. Indices that do not fit this constant also
// give null.
const TransitionConstant* GetCurrentTransition(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const OffsetPtr<TransitionConstant>* list = nullptr;
    uint32_t count = 0;
    if (memory.m_TransitionSourceStateIndex == -1)
    {
        list = constant.m_AnyStateTransitionArray.Get();
        count = constant.m_AnyStateTransitionCount;
    }
    else if (const StateConstant* source = StateAt(constant, uint32_t(memory.m_TransitionSourceStateIndex)))
    {
        list = source->m_TransitionArray.Get();
        count = source->m_TransitionCount;
    }
    return list != nullptr && uint32_t(memory.m_TransitionIndex) < count ? list[memory.m_TransitionIndex].Get() : nullptr;
}

// The tree a state plays on a layer, reached through the state's index array, so several layers
// may share one tree. Null means the layer has no motion in this state.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t synchronizedLayer)
{
    if (synchronizedLayer >= state.m_BlendTreeIndexCount || state.m_BlendTreeIndexArray.IsNull() || state.m_BlendTreeArray.IsNull())
        return nullptr;
    const int32_t index = state.m_BlendTreeIndexArray.Get()[synchronizedLayer];
    if (index < 0 || uint32_t(index) >= state.m_BlendTreeCount)
        return nullptr;
    return state.m_BlendTreeArray.Get()[index].Get();
}

// Only a context whose sender is no longer valid counts as an abort; having no context does not.
// Sending a message may change the answer, so it is asked again after each step that can send one.
bool IsStateMachineAborted(const StateMachineInput& input)
{
    return input.messageContext != nullptr && !IsSenderValid(*input.messageContext);
}

// Reduces the parameter to a float, then applies the mode if it suits the parameter's type. A
// missing parameter, an index past the values or an unsuitable mode is false, also for the negated
// modes. Greater and less are strict, equality is for ints only, and "if not" accepts bools but no
// triggers.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valueConstant, const ValueArray* values)
{
    if (values == nullptr)
        return false;
    const ValueConstant* entry = FindParameter(valueConstant, condition.m_ParameterID);
    if (entry == nullptr)
        return false;
    const uint32_t type = entry->m_Type;
    const uint32_t index = entry->m_Index;
    float number = 0.0f;
    if (type == kFloatType && index < values->m_FloatCount)
        number = values->m_FloatValues.Get()[index];
    else if (type == kIntType && index < values->m_IntCount)
        number = float(values->m_IntValues.Get()[index]);
    else if ((type == kBoolType || type == kTriggerType) && index < values->m_BoolCount)
        number = values->m_BoolValues.Get()[index] != 0 ? 1.0f : 0.0f;
    else
        return false;
    const bool numeric = type == kFloatType || type == kIntType;
    switch (condition.m_ConditionMode)
    {
        case kConditionModeIf: return (type == kBoolType || type == kTriggerType) && number != 0.0f;
        case kConditionModeIfNot: return type == kBoolType && number == 0.0f;
        case kConditionModeGreater: return numeric && number > condition.m_Threshold;
        case kConditionModeLess: return numeric && number < condition.m_Threshold;
        case kConditionModeEquals: return type == kIntType && number == condition.m_Threshold;
        case kConditionModeNotEqual: return type == kIntType && number != condition.m_Threshold;
        default: return false;
    }
}

// Decides whether a transition may start, and by how much the frame ran past its exit time, in
// cycles. The exit time must be crossed in this frame and all conditions must hold. With neither
// an exit time nor a condition it never passes.
void TestTransition(const TransitionConstant& transition, const ValueArrayConstant* valueConstant, const TransitionTestInput& input,
                    TransitionTestResult& result)
{
    result.passed = transition.m_ConditionCount != 0;
    result.overshoot = 0.0f;
    if (transition.m_HasExitTime)
    {
        result.passed = false;
        const float e = transition.m_ExitTime;
        const float c = input.currentTime;
        const float p = input.previousTime;
        const bool forward = input.speed >= 0.0f;
        // The interval excludes its start and includes its end. A frame that lands exactly on the
        // exit time passes, and the next one, which starts there, does not pass a second time.
        const auto crosses = [&](float a, float b) { return forward ? (a < e && e <= b) : (b <= e && e < a); };
        // An exit time above 1 is compared with the running time and so is met once; one up to 1
        // is compared within the cycle and comes round in every loop.
        if (e > 1.0f)
        {
            result.passed = crosses(p, c);
            result.overshoot = c - e;
        }
        else
        {
            // Tried first in the previous time's cycle: exit 0.75 with times 2.6 to 2.8 becomes
            // 0.6 to 0.8, which passes with an overshoot of 0.05.
            const float i = std::floor(p);
            result.passed = crosses(p - i, c - i);
            result.overshoot = c - i - e;
            const float j = std::floor(c);
            // When the frame crossed into another cycle, the exit time may lie in the new one.
            // Exit 0.1 with times 2.9 to 3.2 fails as 0.9 to 1.2, but passes as -0.1 to 0.2 with
            // an overshoot of 0.1.
            if (!result.passed && j != i)
            {
                result.passed = crosses(p - j, c - j);
                result.overshoot = c - j - e;
            }
        }
        if (!result.passed)
        {
            result.overshoot = 0.0f;
            return;
        }
    }
    const OffsetPtr<ConditionConstant>* conditions = transition.m_ConditionArray.Get();
    for (uint32_t i = 0; result.passed && i < transition.m_ConditionCount; ++i)
    {
        const ConditionConstant* condition = conditions != nullptr ? conditions[i].Get() : nullptr;
        if (condition == nullptr || !EvaluateCondition(*condition, valueConstant, input.values))
            result.passed = false;
    }
}

// All conditions of a selector's transition must hold. Unlike in TestTransition an empty list
// passes, so an unconditional entry acts as the default, and entries after it are not reached.
bool TestConditions(const SelectorTransitionConstant& transition, const ValueArrayConstant* valueConstant, const ValueArray* values)
{
    const OffsetPtr<ConditionConstant>* conditions = transition.m_ConditionArray.Get();
    for (uint32_t i = 0; i < transition.m_ConditionCount; ++i)
    {
        const ConditionConstant* condition = conditions != nullptr ? conditions[i].Get() : nullptr;
        if (condition == nullptr || !EvaluateCondition(*condition, valueConstant, values))
            return false;
    }
    return true;
}

// Marks the triggers that a taken transition relied on. The values themselves stay set, so
// selectors passed later in the same evaluation still see the trigger.
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, StateMachineWorkspace& workspace)
{
    if (conditions == nullptr || workspace.consumedTriggers == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant* condition = conditions[i].Get();
        if (condition == nullptr || condition->m_ConditionMode != kConditionModeIf)
            continue;
        const ValueConstant* entry = FindParameter(workspace.valueConstant, condition->m_ParameterID);
        // The flags are the caller's, one per bool value: an index past them marks nothing.
        if (entry != nullptr && entry->m_Type == kTriggerType && entry->m_Index < workspace.consumedTriggerCount)
            workspace.consumedTriggers[entry->m_Index] = 1;
    }
}

// Follows a destination through selector states until it names a real state. Values from
// kSelectorStateEncoding up stand for selectors: that constant plus 1 is selector 1, whose first
// passing transition gives the next destination. The result is a state index below the count, or 0
// when the route breaks off, loops or is aborted. On the way it consumes triggers, records the
// kinds of selector passed and may send messages.
uint32_t ResolveDestination(const StateMachineConstant& constant, uint32_t destination, const StateMachineInput& input, StateMachineMemory& memory,
                            StateMachineWorkspace& workspace)
{
    // Without a cycle no selector is passed twice, so more hops than selectors is a loop.
    for (uint32_t hops = 0;; ++hops)
    {
        if (IsStateMachineAborted(input) || destination == kNoDestination)
            return 0;
        if (destination < kSelectorStateEncoding)
            return destination < constant.m_StateCount ? destination : 0;
        const uint32_t selectorIndex = destination - kSelectorStateEncoding;
        const OffsetPtr<SelectorStateConstant>* selectors = constant.m_SelectorStateArray.Get();
        const SelectorStateConstant* selector =
            selectors != nullptr && selectorIndex < constant.m_SelectorStateCount ? selectors[selectorIndex].Get() : nullptr;
        if (selector == nullptr)
            return 0;
        if (hops >= constant.m_SelectorStateCount)
        {
            ErrorString("The selector states of a state machine lead back to each other; the transition goes to state 0.");
            return 0;
        }
        memory.m_TransitionType |= selector->m_IsEntry ? kTransitionThroughEntry : kTransitionThroughExit;
        StateMachineMessageContext* context = input.messageContext;
        if (context != nullptr && context->sender != nullptr && context->sender->HasBehaviours() && context->playable != nullptr &&
            !context->playable->CanEvaluateInJob())
        {
            SendStateMachineMessage(*context, selector->m_StateMachineID, input.layerIndex,
                                    selector->m_IsEntry ? kStateMachineMessageMachineEnter : kStateMachineMessageMachineExit);
            // The message may have invalidated the sender, in which case the route ends before
            // more triggers are consumed.
            if (IsStateMachineAborted(input))
                return 0;
        }
        const OffsetPtr<SelectorTransitionConstant>* transitions = selector->m_TransitionArray.Get();
        const SelectorTransitionConstant* taken = nullptr;
        for (uint32_t i = 0; transitions != nullptr && i < selector->m_TransitionCount; ++i)
        {
            const SelectorTransitionConstant* transition = transitions[i].Get();
            if (transition != nullptr && TestConditions(*transition, workspace.valueConstant, input.values))
            {
                taken = transition;
                break;
            }
        }
        if (taken == nullptr)
            return 0;
        ConsumeTriggers(taken->m_ConditionArray.Get(), taken->m_ConditionCount, workspace);
        destination = taken->m_Destination;
    }
}

// Where a kind of list comes in the test order for an interruption setting; the any-state list is
// always first. "Source then destination" puts the current state's list at 1 and the next state's
// at 2. The positions must agree with the order in which EvaluateStateMachine fills its lists. -1
// means the setting does not test that kind.
int32_t InterruptionListPosition(uint32_t source, int32_t listKind)
{
    if (listKind == 0)
        return 0;
    switch (source)
    {
        case kInterruptionSource: return listKind == 1 ? 1 : -1;
        case kInterruptionDestination: return listKind == 2 ? 1 : -1;
        case kInterruptionSourceThenDestination: return listKind == 1 ? 1 : listKind == 2 ? 2 : -1;
        case kInterruptionDestinationThenSource: return listKind == 2 ? 1 : listKind == 1 ? 2 : -1;
        default: return -1;
    }
}

// The first evaluation: binds the current state's trees, evaluates the state and sets each layer's
// automatic weight to 1 or 0. The weights come last because they are read off the tree inputs that
// the evaluation has just weighted. Nothing is done for a machine without states.
void InitializeStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                            StateMachineWorkspace& workspace)
{
    if (constant.m_StateCount == 0)
        return;
    StateMachineFrame frame{constant, input, output, memory, workspace};
    if (memory.m_CurrentStateIndex >= constant.m_StateCount)
        memory.m_CurrentStateIndex = 0;
    AssignStateBlendTrees(frame, kCurrentSide);
    if (const StateConstant* current = frame.State(kCurrentSide))
        EvaluateState(frame, *current, kCurrentSide, false);
    float* weights = memory.m_SynchronizedLayerAutoWeightArray.Get();
    for (uint32_t k = 0; weights != nullptr && k < memory.m_SynchronizedLayerCount; ++k)
        weights[k] = StateHasMotion(frame, k, kCurrentSide) ? 1.0f : 0.0f;
}

// One frame of the machine. The current state advances first, then a goto request is tried, and
// only without one are the transition lists tested. An interruption freezes the old blend before
// the new next state takes over its side. Last the transition time advances, the next state is
// evaluated and the mixers are weighted. An abort during the list tests returns at once.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace)
{
    output.interrupted = false;
    float* autoWeights = memory.m_SynchronizedLayerAutoWeightArray.Get();
    const uint32_t autoWeightCount = autoWeights != nullptr ? memory.m_SynchronizedLayerCount : 0;
    if (constant.m_StateCount == 0)
    {
        for (uint32_t k = 0; k < std::min(constant.m_SynchronizedLayerCount, autoWeightCount); ++k)
            autoWeights[k] = 0.0f;
        return;
    }
    output.transitionEnded = false;
    output.stateCode = output.transitionCode = output.interruptionCode = kStateMachineNothing;
    StateMachineFrame frame{constant, input, output, memory, workspace};
    // A memory restored from elsewhere may name states this constant lacks.
    if (memory.m_CurrentStateIndex >= constant.m_StateCount)
        memory.m_CurrentStateIndex = 0;
    if (memory.m_NextStateIndex >= constant.m_StateCount)
        memory.m_NextStateIndex = 0;

    // Must come first: it clears the interruption flag of the transition that ended last time,
    // which the binding test below reads.
    if (memory.m_CleanAfterTransition)
        CleanAfterTransition(frame);
    // The trees are bound again when the first layer shows no weighted input or the graph was
    // reset. During an interrupted transition neither case applies, so the frozen side is left as
    // it is.
    if (!StateHasMotion(frame, 0, kCurrentSide) || (memory.m_ResetPlayableGraph && !memory.m_InInterruptedTransition))
        AssignStateBlendTrees(frame, kCurrentSide);
    for (uint32_t k = 0; k < frame.SynchronizedLayers(); ++k)
    {
        if (AnimationStateMachineMixerPlayable* mixer = frame.Mixer(k))
        {
            // The weights start as "current state only" in each frame. If no transition is running
            // further down, this is what the mixers keep.
            mixer->SetInputWeight(0, 1.0f);
            mixer->SetInputWeight(1, 0.0f);
        }
    }

    // Taken before EvaluateState overwrites it; the exit time tests need the interval from this
    // time to the new one.
    const float p0 = memory.m_CurrentStatePreviousTime;
    const StateConstant* current = frame.State(kCurrentSide);
    if (current == nullptr)
        return;
    // After an interruption the current side shows a frozen pose, so its trees are not evaluated
    // and its time stands still. Only its speed and duration are refreshed. With equal start and
    // end times, no exit time of the current state can be crossed.
    if (!memory.m_InInterruptedTransition)
    {
        EvaluateState(frame, *current, kCurrentSide, false);
    }
    else
    {
        const float s = ComputeStateSpeed(frame, *current, kCurrentSide);
        memory.m_CurrentStateDuration = s == 0.0f ? kInfinity : memory.m_NextStateBaseDuration / std::fabs(s);
        output.stateCode = kStateMachineUpdated;
    }

    const bool wasInTransition = memory.m_InTransition;
    if (wasInTransition)
    {
        // The running transition's target is saved before a request or a list can replace it, so
        // that an interruption still knows which state was cut off.
        memory.m_InterruptedStateIndex = memory.m_NextStateIndex;
        memory.m_InterruptedStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_InterruptedStateDuration = memory.m_NextStateDuration;
        memory.m_InterruptedStateSpeedModifier = memory.m_NextStateSpeedModifier;
    }
    // A first value for each layer; the transition code below replaces it for layers that have
    // motion on one side only, or on neither.
    for (uint32_t k = 0; k < autoWeightCount; ++k)
        autoWeights[k] = StateHasMotion(frame, k, kCurrentSide) ? 1.0f : 0.0f;

    bool gotoTaken = false;
    GotoStateRequest* request = input.gotoRequest;
    if (memory.m_ActiveGotoState && request != nullptr)
    {
        const int32_t found = FindStateByID(constant, request->stateID);
        if (found >= 0)
        {
            // A request takes effect even during a transition and replaces it. The index and
            // source of -1 make GetCurrentTransition return null, and the dynamic flag keeps the
            // transition lists from being tested until the transition ends. transitionTime lets
            // the blend begin part of the way through.
            memory.m_ActiveGotoState = false;
            memory.m_InTransition = true;
            memory.m_InDynamicTransition = true;
            memory.m_NextStateIndex = uint32_t(found);
            memory.m_TransitionIndex = -1;
            memory.m_TransitionSourceStateIndex = -1;
            memory.m_TransitionDuration = request->transitionDuration;
            memory.m_TransitionOffset = request->normalizedTime;
            memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
            memory.m_TransitionTime = request->transitionTime;
            memory.m_FixedTransition = request->fixedDuration;
            memory.m_NextStatePreviousTime = request->normalizedTime;
            output.interrupted = wasInTransition;
            output.transitionCode = kStateMachineEntered;
            gotoTaken = true;
        }
    }
    // Without a message context the frame ends here: transitions are neither tested nor advanced.
    if (input.messageContext == nullptr)
        return;
    // Outside a transition, with no any-state transition and none leaving the current state, no
    // list has anything to test and nothing below has anything to do.
    if (!memory.m_InTransition && memory.m_TransitionIndex < 0 && constant.m_AnyStateTransitionCount == 0 && current->m_TransitionCount == 0)
        return;

    // Looked up before the lists are tested, since a transition taken there overwrites the indices
    // it is found by.
    const TransitionConstant* running = GetCurrentTransition(constant, memory);
    TransitionList lists[3];
    uint32_t listCount = 2;
    lists[0].transitions = constant.m_AnyStateTransitionArray.Get();
    lists[0].count = constant.m_AnyStateTransitionCount;
    lists[0].sourceIndex = -1;
    lists[0].kind = 0;
    if (running == nullptr)
    {
        lists[1] = StateList(frame, kCurrentSide);
    }
    else
    {
        switch (running->m_InterruptionSource)
        {
            case kInterruptionSource: listCount = 2; lists[1] = StateList(frame, kCurrentSide); break;
            case kInterruptionDestination: listCount = 2; lists[1] = StateList(frame, kNextSide); break;
            case kInterruptionSourceThenDestination:
                listCount = 3;
                lists[1] = StateList(frame, kCurrentSide);
                lists[2] = StateList(frame, kNextSide);
                break;
            case kInterruptionDestinationThenSource:
                listCount = 3;
                lists[1] = StateList(frame, kNextSide);
                lists[2] = StateList(frame, kCurrentSide);
                break;
            // A running transition without an interruption setting tests no lists at all, not even
            // the any-state one.
            default: listCount = 0; break;
        }
    }

    TransitionTestResult result;
    bool taken = false;
    if (listCount != 0 && !gotoTaken && !memory.m_InDynamicTransition)
    {
        // Which kind of list the running transition came from. An index that is neither -1 nor the
        // current state means it was taken from the state that was next at that time.
        const int32_t runningKind = memory.m_TransitionSourceStateIndex == -1                                   ? 0
                                    : uint32_t(memory.m_TransitionSourceStateIndex) == memory.m_CurrentStateIndex ? 1
                                                                                                                  : 2;
        const bool ordered = memory.m_InTransition && running != nullptr && running->m_OrderedInterruption;
        // For ordered interruption only transitions of higher priority may interrupt. If "source
        // then destination" runs entry 2 of the current state's list, the position is 1: the
        // any-state list is tested in full, then entries 0 and 1 of the current list, and the next
        // state's list is skipped. A position of -1 becomes the largest unsigned number and so
        // limits nothing.
        const uint32_t position = ordered ? uint32_t(InterruptionListPosition(running->m_InterruptionSource, runningKind)) : 0xFFFFFFFFu;
        for (uint32_t l = 0; l < listCount && !taken; ++l)
        {
            if (l > position)
                break;
            uint32_t count = lists[l].count;
            if (ordered && l == position && runningKind != 2)
                count = std::min(count, uint32_t(std::max(memory.m_TransitionIndex, 0)));
            TransitionTestInput testInput;
            testInput.values = input.values;
            if (lists[l].kind == 2)
            {
                const float duration = memory.m_NextStateDuration;
                // The next state has not been evaluated in this frame yet, so its stored time is
                // the end of its last step, and the start of that step is rebuilt. A delta of 0.1
                // at speed 1 over 2 seconds puts it 0.05 earlier.
                const float step = duration == 0.0f ? 0.0f : input.deltaTime * input.speed / duration;
                testInput.currentTime = memory.m_NextStatePreviousTime;
                testInput.previousTime = memory.m_NextStatePreviousTime - step;
                testInput.speed = memory.m_NextStateSpeedModifier;
            }
            else
            {
                testInput.currentTime = memory.m_CurrentStatePreviousTime;
                testInput.previousTime = p0;
                testInput.speed = memory.m_CurrentStateSpeedModifier;
            }
            taken = EvaluateTransitionList(frame, lists[l].transitions, count, testInput, result, lists[l].sourceIndex);
            if (IsStateMachineAborted(input))
                return;
            if (taken)
                output.interrupted = wasInTransition;
        }
    }

    if (output.interrupted)
    {
        output.interruptionCode = kStateMachineEnded;
        // Only the first interruption freezes the mixers; a further one keeps the frozen side and
        // just asks for a new capture below. All this happens before the new next state's trees
        // are bound, while the interrupted blend is still in place.
        if (!memory.m_InInterruptedTransition)
        {
            for (uint32_t k = 0; k < frame.SynchronizedLayers(); ++k)
            {
                if (AnimationStateMachineMixerPlayable* mixer = frame.Mixer(k))
                    mixer->FreezeAsPose(output.clipFlag, !StateHasMotion(frame, k, kCurrentSide));
            }
            // Set after the loop, because StateHasMotion answers true for the current side once
            // the flag is on, and the mixers need the tree's own answer.
            memory.m_InInterruptedTransition = true;
        }
        for (uint32_t k = 0; k < frame.SynchronizedLayers(); ++k)
        {
            AnimationStateMachineMixerPlayable* mixer = frame.Mixer(k);
            if (AnimationPosePlayable* pose = mixer != nullptr ? dynamic_cast<AnimationPosePlayable*>(mixer->GetInput(0)) : nullptr)
                pose->RequestCapture();
        }
    }

    if (!memory.m_InTransition)
        return;
    const bool startedNow = taken || gotoTaken;
    if (startedNow || memory.m_ResetPlayableGraph)
        AssignStateBlendTrees(frame, kNextSide);
    const bool fixed = memory.m_FixedTransition || (running != nullptr && running->m_HasFixedDuration);
    const float currentDuration = memory.m_CurrentStateDuration;
    float f = 0.0f;
    // A transition that has just passed its test advances by the overshoot alone; otherwise the
    // whole frame counts. A fixed duration is in seconds, any other in cycles of the current
    // state. With a delta of 0.05, speed 1, a transition duration of 0.25 and a 2 second state,
    // progress grows by 0.2 when fixed and by 0.1 when not.
    if (!result.passed)
    {
        const float d = fixed ? 1.0f : (currentDuration == 0.0f ? 1.0f : currentDuration);
        f = input.deltaTime * input.speed / d;
    }
    // Turns the overshoot from cycles into seconds for a fixed transition. The infinite duration
    // of a standing state is replaced by 1, as an overshoot of 0 times infinity would spoil the
    // transition time.
    const float g = !fixed ? 1.0f : (std::isinf(currentDuration) ? 1.0f : currentDuration);
    // A transition without a duration completes in the frame it is advanced, and the division is
    // avoided.
    if (memory.m_TransitionDuration == 0.0f)
        memory.m_TransitionTime += 1.0f;
    else
        memory.m_TransitionTime += (f + result.overshoot * g) / memory.m_TransitionDuration;

    // Evaluated before the weights are set, because StateHasMotion reads the input weights this
    // call gives the next state's trees.
    if (const StateConstant* next = frame.State(kNextSide))
        EvaluateState(frame, *next, kNextSide, startedNow && memory.m_InDynamicTransition);

    const float progress = std::clamp(memory.m_TransitionTime, 0.0f, 1.0f);
    for (uint32_t k = 0; k < frame.SynchronizedLayers(); ++k)
    {
        AnimationStateMachineMixerPlayable* mixer = frame.Mixer(k);
        const bool n = StateHasMotion(frame, k, kNextSide);
        const bool frozenWithoutMotion = memory.m_InInterruptedTransition && mixer != nullptr && mixer->IsFrozen();
        const bool c = StateHasMotion(frame, k, kCurrentSide) && !frozenWithoutMotion;
        float w0 = 1.0f - progress, w1 = progress;
        // When only one side of a layer has motion, the mixer plays that side in full and the
        // layer's automatic weight does the fading. At progress 0.3 a layer gaining motion gets
        // 0.3 and one losing it gets 0.7, instead of being blended with an empty input. With
        // motion on both sides the mixer itself blends 0.7 to 0.3.
        if (n && !c)
        {
            if (k < autoWeightCount)
                autoWeights[k] = progress;
            w0 = 0.0f;
            w1 = 1.0f;
        }
        else if (!n && c)
        {
            if (k < autoWeightCount)
                autoWeights[k] = 1.0f - progress;
            w0 = 1.0f;
            w1 = 0.0f;
        }
        else if (!n && !c && k < autoWeightCount)
        {
            autoWeights[k] = 0.0f;
        }
        if (mixer != nullptr)
        {
            mixer->SetInputWeight(0, w0);
            mixer->SetInputWeight(1, w1);
        }
    }

    // The old current state is copied to the exit fields before the next state's index, times and
    // speed take its place, so the order of these two blocks matters.
    if (memory.m_TransitionTime >= 1.0f)
    {
        output.transitionEnded = true;
        memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
        memory.m_ExitStatePreviousTime = memory.m_CurrentStatePreviousTime;
        memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
        memory.m_ExitStateSpeedModifier = memory.m_CurrentStateSpeedModifier;
        output.stateCode = kStateMachineEnded;
        memory.m_InTransition = false;
        memory.m_InDynamicTransition = false;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionIndex = -1;
        memory.m_TransitionSourceStateIndex = -1;
        memory.m_TransitionOffset = 0.0f;
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_CurrentStateDuration = memory.m_NextStateDuration;
        memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
        // The mixers keep this frame's inputs and weights; CleanAfterTransition ends the
        // transition on them when the next evaluation starts.
        memory.m_CleanAfterTransition = true;
    }
}
} // namespace Morvane::animation

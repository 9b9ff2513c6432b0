/*
 * Builds a complete set of animator controller records in memory, and can cut it down to a single
 * layer. Records refer to each other by position in their lists, or by name for parameters, so the
 * order of the push_back calls is part of the data. Each record is copied into its list and must
 * be filled in before it is pushed.
 */
#include "Runtime/Animation/Tests/Support/TestControllerRecords.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace TestControllerRecords
{
namespace
{
AnimatorConditionRecord Condition(int32_t mode, const char* parameter, float threshold = 0.0f)
{
    AnimatorConditionRecord condition;
    condition.m_ConditionMode = mode;
    condition.m_Parameter = parameter;
    condition.m_Threshold = threshold;
    return condition;
}

AnimatorMotionRecord Clip(int32_t index)
{
    AnimatorMotionRecord motion;
    motion.m_Clip = index;
    return motion;
}

AnimatorControllerParameter Parameter(const char* name, int32_t type)
{
    AnimatorControllerParameter parameter;
    parameter.m_Name = name;
    parameter.m_Type = type;
    return parameter;
}
} // namespace

// Every clip pointer is dereferenced and must not be null; behaviour may be. The motions use clip
// indices 0 to 2, so three clips are needed for each index to have an entry.
AnimatorController::Records Make(const std::vector<AnimationClip*>& clips, MonoBehaviour* behaviour)
{
    namespace anim = Morvane::animation;
    AnimatorController::Records records;
    records.parameters.push_back(Parameter("Speed", anim::kFloatType));
    // back() is the parameter just pushed, so its default has to be set before the next push.
    records.parameters.back().m_DefaultFloat = 0.5f;
    records.parameters.push_back(Parameter("Jump", anim::kTriggerType));
    records.parameters.push_back(Parameter("Grounded", anim::kBoolType));
    records.parameters.back().m_DefaultBool = true;
    records.parameters.push_back(Parameter("Count", anim::kIntType));

    AnimatorLayerRecord base;
    base.m_Name = "Base";
    base.m_DefaultWeight = 1.0f;
    records.layers.push_back(base);
    AnimatorLayerRecord upper;
    upper.m_Name = "Upper";
    // Index 0 is the base layer pushed above.
    upper.m_SyncedLayerIndex = 0;
    upper.m_DefaultWeight = 0.5f;
    upper.m_SyncedLayerAffectsTiming = true;
    records.layers.push_back(upper);

    AnimatorBlendTreeRecord tree;
    tree.m_BlendType = int32_t(anim::kBlendTree1d);
    tree.m_Parameter = "Speed";
    for (int i = 0; i < 2; ++i)
    {
        AnimatorBlendTreeChildRecord child;
        child.m_Clip = i;
        // Clip 0 sits at threshold 0 and clip 1 at 1, so the default Speed of 0.5 falls halfway
        // between them.
        child.m_Threshold = float(i);
        tree.m_Children.push_back(child);
    }
    records.trees.push_back(tree);

    AnimatorStateMachineRecord machine;
    machine.m_Name = "Base";
    AnimatorStateRecord move;
    move.m_Name = "Move";
    move.m_SpeedParameter = "Speed";
    move.m_Loop = true;
    AnimatorMotionRecord moveTree;
    // Position in records.trees, not in the clip list.
    moveTree.m_BlendTree = 0;
    // A state's motions are ordered by layer: the tree is for Base, the clip pushed next for
    // Upper.
    move.m_Motions.push_back(moveTree);
    move.m_Motions.push_back(Clip(2));
    AnimatorTransitionRecord leave;
    // Destinations are positions in m_States, by push order: Move 0, Idle 1, Jump 2. Idle doesn't
    // exist yet here, so moving a state means renumbering the transitions that target it.
    leave.m_Destination = 1;
    leave.m_HasExitTime = true;
    leave.m_ExitTime = 0.75f;
    leave.m_Duration = 0.25f;
    move.m_Transitions.push_back(leave);
    machine.m_States.push_back(move);

    AnimatorStateRecord idle;
    idle.m_Name = "Idle";
    idle.m_Loop = true;
    idle.m_Motions.push_back(Clip(0));
    idle.m_Motions.push_back(Clip(0));
    AnimatorTransitionRecord jump;
    jump.m_Destination = 2;
    jump.m_Duration = 0.2f;
    jump.m_InterruptionSource = anim::kInterruptionSource;
    jump.m_Conditions.push_back(Condition(anim::kConditionModeIf, "Jump"));
    idle.m_Transitions.push_back(jump);
    machine.m_States.push_back(idle);

    AnimatorStateRecord jumping;
    jumping.m_Name = "Jump";
    // Unlike the other two states, this one has no second motion for Upper.
    jumping.m_Motions.push_back(Clip(1));
    AnimatorTransitionRecord land;
    land.m_Destination = 0;
    land.m_Duration = 0.1f;
    land.m_Conditions.push_back(Condition(anim::kConditionModeIf, "Grounded"));
    jumping.m_Transitions.push_back(land);
    machine.m_States.push_back(jumping);

    AnimatorTransitionRecord anyState;
    // Values from kSelectorStateEncoding upward address m_Selectors instead of m_States; adding 0
    // gives the entry selector.
    anyState.m_Destination = int32_t(anim::kSelectorStateEncoding);
    anyState.m_Conditions.push_back(Condition(anim::kConditionModeEquals, "Count", 3.0f));
    machine.m_AnyStateTransitions.push_back(anyState);
    AnimatorSelectorRecord entry;
    entry.m_StateMachine = "Sub";
    entry.m_IsEntry = true;
    AnimatorSelectorTransitionRecord grounded;
    grounded.m_Destination = 1;
    grounded.m_Conditions.push_back(Condition(anim::kConditionModeIf, "Grounded"));
    entry.m_Transitions.push_back(grounded);
    AnimatorSelectorTransitionRecord otherwise;
    // Encoding plus 1 is the exit selector, pushed second. Having no conditions, this is the
    // fallback behind the grounded transition: with Count 3 and Grounded false the path runs
    // entry, exit, then state 0, Move.
    otherwise.m_Destination = int32_t(anim::kSelectorStateEncoding) + 1;
    entry.m_Transitions.push_back(otherwise);
    machine.m_Selectors.push_back(entry);
    AnimatorSelectorRecord exit;
    exit.m_StateMachine = "Sub";
    exit.m_IsEntry = false;
    AnimatorSelectorTransitionRecord toMove;
    toMove.m_Destination = 0;
    exit.m_Transitions.push_back(toMove);
    machine.m_Selectors.push_back(exit);
    records.machines.push_back(machine);

    for (AnimationClip* clip : clips)
        records.clips.push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
    AnimatorBehaviourRecord attached;
    // The record is added even without a behaviour, and then holds instance ID 0.
    attached.m_Behaviour = PPtr<MonoBehaviour>(behaviour != nullptr ? behaviour->GetInstanceID() : 0);
    attached.m_Layer = 0;
    attached.m_StateMachine = 0;
    attached.m_State = 1;
    records.behaviours.push_back(attached);
    return records;
}

// Expects records with at least one machine, as Make returns them, and trims only the first. The
// clip list stays whole, so clip 2 remains there although no motion uses it any more.
void KeepBaseLayerOnly(AnimatorController::Records& records)
{
    records.layers.resize_initialized(1);
    for (AnimatorStateRecord& state : records.machines[0].m_States)
        state.m_Motions.resize_initialized(1);
}
} // namespace TestControllerRecords

#pragma once
// The state machine of one controller layer: its read-only constant (states, their transitions and
// blend trees, and the selector states at the entry and exit of sub-state machines) in the layout
// the evaluation reads, the per-instance memory it evaluates against, the per-frame input, output
// and workspace, and their creation and destruction. Every record comes from the caller's
// allocator and goes back through the matching destroy, which ignores null and frees nested
// storage first. The constants have no stored form of their own; a controller assembled at run time
// frees its state and state-machine records through the destroy functions here (the records their
// arrays point to belong to their owner). The evaluation advances the current state, tests the
// transition lists in their priority order, follows selector states, runs and ends transitions and
// steers the state-machine mixers the caller hands it; indices read from a constant are checked
// before they are followed. One evaluation per state machine at a time.
#include <cstdint>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Serialization/OffsetPtr.h"

class AnimationStateMachineMixerPlayable;
struct StateMachineMessageContext;

namespace Morvane::animation
{
struct AnimationSet;
struct BlendTreeConstant;
struct BlendTreeInput;
struct ClipMuscleConstant;
struct BlendTreeOutput;
struct BlendTreeWorkspace;
struct ValueArray;
struct ValueArrayConstant;

// A destination of this value or more names selector state (value - 30000); -1 none.
constexpr uint32_t kSelectorStateEncoding = 30000;

enum ConditionMode : uint32_t
{
    kConditionModeIf = 1,
    kConditionModeIfNot = 2,
    kConditionModeGreater = 3,
    kConditionModeLess = 4,
    kConditionModeEquals = 6,
    kConditionModeNotEqual = 7
};

enum InterruptionSource : uint32_t
{
    kInterruptionNone = 0,
    kInterruptionSource = 1,
    kInterruptionDestination = 2,
    kInterruptionSourceThenDestination = 3,
    kInterruptionDestinationThenSource = 4
};

// The bits of StateMachineMemory::m_TransitionType.
enum TransitionTypeBits : uint32_t
{
    kTransitionFromList = 1,
    kTransitionThroughEntry = 2,
    kTransitionThroughExit = 4
};

// The event codes of StateMachineOutput; kStateMachineNothing: nothing happened.
enum StateMachineEventCode : int32_t
{
    kStateMachineEntered = 25,
    kStateMachineEnded = 26,
    kStateMachineUpdated = 28,
    kStateMachineNothing = 128
};

struct ConditionConstant
{
    uint32_t m_ConditionMode = 0;
    // The parameter's m_ID in the controller's value constant.
    uint32_t m_ParameterID = 0;
    float m_Threshold = 0;
};
static_assert(sizeof(ConditionConstant) == 12);

struct TransitionConstant
{
    uint32_t m_ConditionCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionArray;
    uint32_t m_Destination = 0;
    // Three identifiers the evaluation never reads.
    uint32_t m_Unread[3] = {0, 0, 0};
    // A fraction of the source state's duration, or seconds with m_HasFixedDuration.
    float m_Duration = 0;
    float m_Offset = 0;
    float m_ExitTime = 0;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    uint32_t m_InterruptionSource = kInterruptionNone;
    bool m_OrderedInterruption = false;
    bool m_CanTransitionToSelf = false;
};
static_assert(offsetof(TransitionConstant, m_Destination) == 16 && offsetof(TransitionConstant, m_Duration) == 32 &&
              offsetof(TransitionConstant, m_HasExitTime) == 44 && offsetof(TransitionConstant, m_InterruptionSource) == 48 &&
              offsetof(TransitionConstant, m_CanTransitionToSelf) == 53);

struct StateConstant
{
    // In priority order.
    uint32_t m_TransitionCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionArray;
    // Per synchronized layer the index into m_BlendTreeArray, -1 for no motion.
    uint32_t m_BlendTreeIndexCount = 0;
    OffsetPtr<int32_t> m_BlendTreeIndexArray;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeArray;
    uint32_t m_StateIdentifiers[3] = {0, 0, 0};
    uint32_t m_TagID = 0;
    // Parameters replacing or scaling the state's own values; 0 for none.
    uint32_t m_SpeedParameterID = 0;
    uint32_t m_MirrorParameterID = 0;
    uint32_t m_CycleOffsetParameterID = 0;
    uint32_t m_TimeParameterID = 0;
    float m_Speed = 1;
    float m_CycleOffset = 0;
    bool m_ClipFlag = false;
    bool m_KeepValuesFlag = false;
    bool m_Loop = false;
    bool m_Mirror = false;

    // The stored field names older controllers used, accepted by the tolerant reader.
    static void RegisterFieldRenames();
};
static_assert(offsetof(StateConstant, m_StateIdentifiers) == 48 && offsetof(StateConstant, m_Speed) == 80 && offsetof(StateConstant, m_Mirror) == 91);

struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionArray;
};
static_assert(sizeof(SelectorTransitionConstant) == 16);

struct SelectorStateConstant
{
    uint32_t m_TransitionCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionArray;
    uint32_t m_StateMachineID = 0;
    bool m_IsEntry = false;
};

struct StateMachineConstant
{
    // A state index is a position in m_StateArray.
    uint32_t m_StateCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateArray;
    uint32_t m_AnyStateTransitionCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionArray;
    uint32_t m_SelectorStateCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_SynchronizedLayerCount = 0;

    static void RegisterFieldRenames();
};
static_assert(offsetof(StateMachineConstant, m_DefaultState) == 48 && sizeof(StateMachineConstant) == 56);

// The runtime state of one state machine: the current, next, exit and interrupted states with
// their normalized previous times, durations (seconds) and speed modifiers, the running
// transition and the per-synchronized-layer automatic weights. Relocatable (cloned as a blob).
struct StateMachineMemory
{
    uint32_t m_SynchronizedLayerCount = 0;
    OffsetPtr<float> m_SynchronizedLayerAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    uint32_t m_InterruptedStateIndex = 0;
    int32_t m_TransitionIndex = -1;
    // -1 for the any-state list.
    int32_t m_TransitionSourceStateIndex = -1;
    uint32_t m_TransitionType = kTransitionFromList;
    float m_CurrentStatePreviousTime = 0;
    float m_NextStatePreviousTime = 0;
    float m_InterruptedStatePreviousTime = 0;
    float m_ExitStatePreviousTime = 0;
    float m_CurrentStateDuration = 0;
    float m_NextStateDuration = 0;
    float m_NextStateBaseDuration = 0;
    float m_ExitStateDuration = 0;
    float m_InterruptedStateDuration = 0;
    float m_CurrentStateSpeedModifier = 0;
    float m_NextStateSpeedModifier = 0;
    float m_ExitStateSpeedModifier = 0;
    float m_InterruptedStateSpeedModifier = 0;
    float m_TransitionStartTime = 0;
    float m_TransitionTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;

    static const char* GetTypeString() { return "StateMachineMemory"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One layer's pending goto-state request; pending while the memory's m_ActiveGotoState is set.
struct GotoStateRequest
{
    // 0: the state being evaluated.
    uint32_t stateID = 0;
    float normalizedTime = 0;
    // Seconds.
    float timeOffset = 0;
    float transitionDuration = 0;
    float transitionTime = 0;
    bool fixedDuration = false;
};
static_assert(sizeof(GotoStateRequest) == 24);

// What the caller hands every evaluation.
struct StateMachineInput
{
    float deltaTime = 0;
    // The controller's clip list, used when blend trees are assigned.
    const AnimationSet* animationSet = nullptr;
    float speed = 1;
    ValueArray* values = nullptr;
    // One weight per synchronized layer.
    float* motionSetWeights = nullptr;
    GotoStateRequest* gotoRequest = nullptr;
    int32_t firstEval = 0;
    // The behaviour message context, or null.
    StateMachineMessageContext* messageContext = nullptr;
    int32_t layerIndex = 0;
    // The runtime constants of the set's clips, by clip index, for the blend-tree durations.
    const ClipMuscleConstant* const* clips = nullptr;
    uint32_t clipCount = 0;
};

struct StateMachineOutput
{
    int32_t stateCode = kStateMachineNothing;
    int32_t transitionCode = kStateMachineNothing;
    int32_t interruptionCode = kStateMachineNothing;
    // One mixer per synchronized layer; set by the caller.
    AnimationStateMachineMixerPlayable** mixers = nullptr;
    bool clipFlag = false;
    bool usesPoseInput = false;
    bool interrupted = false;
    bool transitionEnded = false;
};

// Per synchronized layer the blend-tree evaluation records (arrays of count pointers).
struct StateMachineBlendTreeRecords
{
    BlendTreeInput** inputs = nullptr;
    BlendTreeOutput** outputs = nullptr;
    BlendTreeWorkspace** workspaces = nullptr;
    uint32_t count = 0;
};

struct StateMachineWorkspace
{
    StateMachineBlendTreeRecords* blendTrees = nullptr;
    // Set by the caller: the controller's value constant and one flag byte per bool value.
    const ValueArrayConstant* valueConstant = nullptr;
    uint8_t* consumedTriggers = nullptr;
    int32_t maxLeaves = 0;
    // Entries of consumedTriggers; a trigger's index at or beyond it is not marked.
    uint32_t consumedTriggerCount = 0;
};

// What one transition test reads, and its result.
struct TransitionTestInput
{
    const ValueArray* values = nullptr;
    float currentTime = 0;
    float previousTime = 0;
    float speed = 1;
};

struct TransitionTestResult
{
    bool passed = false;
    float overshoot = 0;
};

// The largest node count of any blend tree that a state of the constant uses for a synchronized
// layer (indices outside the state's tree array are passed over); 0 when there is none.
uint32_t LargestBlendTreeNodeCount(const StateMachineConstant& constant);

// A memory in the default state with one zero weight per synchronized layer; null when the
// allocator has no room.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, RuntimeBaseAllocator& allocator);
// Blend-tree records for every synchronized layer, outputs of maxLeaves leaves and workspaces for
// the constant's largest tree; null when the allocator has no room.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxLeaves, RuntimeBaseAllocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, RuntimeBaseAllocator& allocator);
StateMachineOutput* CreateStateMachineOutput(RuntimeBaseAllocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, RuntimeBaseAllocator& allocator);
// For constants assembled at run time: the record's pointer arrays, then the record.
void DestroyStateConstant(StateConstant* state, RuntimeBaseAllocator& allocator);
void DestroyStateMachineConstant(StateMachineConstant* constant, RuntimeBaseAllocator& allocator);

// ---- Queries ----
// The first state whose third, second or first identifier (in that order) is id; -1 when none.
int32_t FindStateByID(const StateMachineConstant& constant, uint32_t id);
// The running transition of the any-state list or of its source state's list; null when none.
const TransitionConstant* GetCurrentTransition(const StateMachineConstant& constant, const StateMachineMemory& memory);
// Null when the state plays nothing for the synchronized layer (or the index leaves its arrays).
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t synchronizedLayer);
// True when a behaviour message made the input's message context invalid.
bool IsStateMachineAborted(const StateMachineInput& input);

// ---- Evaluation steps ----
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valueConstant, const ValueArray* values);
void TestTransition(const TransitionConstant& transition, const ValueArrayConstant* valueConstant, const TransitionTestInput& input,
                    TransitionTestResult& result);
bool TestConditions(const SelectorTransitionConstant& transition, const ValueArrayConstant* valueConstant, const ValueArray* values);
// Marks the triggers that the if-conditions of a firing transition read, for the caller to reset.
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, StateMachineWorkspace& workspace);
// The state index a destination leads to through selector states; 0 for none, for an index that
// leaves the constant, for selectors that lead back to each other, and after an abort.
uint32_t ResolveDestination(const StateMachineConstant& constant, uint32_t destination, const StateMachineInput& input, StateMachineMemory& memory,
                            StateMachineWorkspace& workspace);
// Where the running transition's own list stands among the lists it may be interrupted from.
int32_t InterruptionListPosition(uint32_t source, int32_t listKind);

// The first evaluation (a zero time step): the default state's trees assigned and evaluated.
void InitializeStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                            StateMachineWorkspace& workspace);
// One frame.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace);

template<class TransferFunction>
void StateMachineMemory::Transfer(TransferFunction& transfer)
{
    TransferCountedArray<RuntimeBaseAllocator>(transfer, m_SynchronizedLayerCount, "m_SynchronizedLayerCount", m_SynchronizedLayerAutoWeightArray,
                                               "m_SynchronizedLayerAutoWeightArray", 0.0f);
    transfer.Transfer(m_CurrentStateIndex, "m_CurrentStateIndex");
    transfer.Transfer(m_NextStateIndex, "m_NextStateIndex");
    transfer.Transfer(m_ExitStateIndex, "m_ExitStateIndex");
    transfer.Transfer(m_InterruptedStateIndex, "m_InterruptedStateIndex");
    transfer.Transfer(m_TransitionIndex, "m_TransitionIndex");
    transfer.Transfer(m_TransitionSourceStateIndex, "m_TransitionSourceStateIndex");
    transfer.Transfer(m_TransitionType, "m_TransitionType");
    transfer.Transfer(m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
    transfer.Transfer(m_NextStatePreviousTime, "m_NextStatePreviousTime");
    transfer.Transfer(m_InterruptedStatePreviousTime, "m_InterruptedStatePreviousTime");
    transfer.Transfer(m_ExitStatePreviousTime, "m_ExitStatePreviousTime");
    transfer.Transfer(m_CurrentStateDuration, "m_CurrentStateDuration");
    transfer.Transfer(m_NextStateDuration, "m_NextStateDuration");
    transfer.Transfer(m_NextStateBaseDuration, "m_NextStateBaseDuration");
    transfer.Transfer(m_ExitStateDuration, "m_ExitStateDuration");
    transfer.Transfer(m_InterruptedStateDuration, "m_InterruptedStateDuration");
    transfer.Transfer(m_CurrentStateSpeedModifier, "m_CurrentStateSpeedModifier");
    transfer.Transfer(m_NextStateSpeedModifier, "m_NextStateSpeedModifier");
    transfer.Transfer(m_ExitStateSpeedModifier, "m_ExitStateSpeedModifier");
    transfer.Transfer(m_InterruptedStateSpeedModifier, "m_InterruptedStateSpeedModifier");
    transfer.Transfer(m_TransitionStartTime, "m_TransitionStartTime");
    transfer.Transfer(m_TransitionTime, "m_TransitionTime");
    transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(m_InInterruptedTransition, "m_InInterruptedTransition");
    transfer.Transfer(m_InTransition, "m_InTransition");
    transfer.Transfer(m_InDynamicTransition, "m_InDynamicTransition");
    transfer.Transfer(m_ActiveGotoState, "m_ActiveGotoState");
    transfer.Transfer(m_FixedTransition, "m_FixedTransition");
    transfer.Transfer(m_CleanAfterTransition, "m_CleanAfterTransition");
    transfer.Transfer(m_ResetPlayableGraph, "m_ResetPlayableGraph");
}
} // namespace Morvane::animation

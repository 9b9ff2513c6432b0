#pragma once
// The sending side of state-machine behaviour messages. A controller playable holds the per-
// Animator instances of its controller's behaviours and answers through IStateMachineBehaviourSender;
// the state machines and the Animator reach it through a StateMachineMessageContext. The dispatch
// finds the behaviours attached to a state (or sub-state machine) and layer through the
// controller's behaviour table and calls their script methods with the Animator, the state or
// state-machine identity and the layer, stopping when a call leaves the sender invalid. Indices
// read from the table are bounded by its arrays. Main thread only (it calls managed code).
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

typedef int32_t InstanceID;

class Animator;
class Playable;
struct AnimatorStateInfo;

// One owner's behaviours: indices [first, first + count) of the table's index array.
struct StateMachineBehaviourTableEntry
{
    uint32_t ownerID = 0;
    int32_t layerIndex = 0;
    uint32_t first = 0;
    uint32_t count = 0;
};

// Entries sorted by owner identifier (unsigned), then layer index (signed); every index names an
// entry of the controller's behaviour list.
struct StateMachineBehaviourTable
{
    uint8_t flag = 0;
    dynamic_array<StateMachineBehaviourTableEntry> entries;
    dynamic_array<uint32_t> indices;
};

struct StateMachineBehaviourRange
{
    uint32_t first = 0;
    uint32_t count = 0;
};

class IStateMachineBehaviourSender
{
public:
    virtual bool IsValid() const = 0;
    virtual bool HasBehaviours() const = 0;
    virtual const dynamic_array<InstanceID>& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourTable* GetBehaviourTable() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

struct StateMachineMessageContext
{
    // The Animator owning the graph: the first script argument and the log context.
    Animator* animator = nullptr;
    // The controller playable, whose handle the longer script methods receive.
    Playable* playable = nullptr;
    IStateMachineBehaviourSender* sender = nullptr;
};

// The message identifiers (one bit each).
enum StateMachineMessage : uint32_t
{
    kStateMachineMessageStateEnter = 1,
    kStateMachineMessageStateExit = 2,
    kStateMachineMessageStateUpdate = 4,
    kStateMachineMessageStateMove = 8,
    kStateMachineMessageStateIK = 16,
    kStateMachineMessageMachineEnter = 32,
    kStateMachineMessageMachineExit = 64
};

// The range of the entry equal to {ownerID, layerIndex}; empty when there is none. A range that
// reaches past the index array is cut at its end.
StateMachineBehaviourRange FindBehaviourRange(const StateMachineBehaviourTable& table, uint32_t ownerID, int32_t layerIndex);
bool IsSenderValid(const StateMachineMessageContext& context);
// True when at least one script method ran without an exception.
bool SendStateMessage(const StateMachineMessageContext& context, const AnimatorStateInfo& stateInfo, int32_t layerIndex, uint32_t message);
bool SendStateMachineMessage(const StateMachineMessageContext& context, uint32_t stateMachineID, int32_t layerIndex, uint32_t message);

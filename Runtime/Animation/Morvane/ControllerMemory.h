#pragma once
// The per-instance state an animator controller is evaluated against and its scratch records: the
// memory (one state-machine memory per state machine, the layer weights and the parameter values;
// relocatable, cloned as a blob), the input (the speed factor and one goto-state request per layer)
// and the workspace (per state machine its output and workspace, the synchronized-layer weights
// and the consumed-trigger flags). Made from a ControllerConstant in the caller's allocator and
// freed through the matching destroy, which ignores null and frees nested storage first.
#include <cstdint>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Serialization/OffsetPtr.h"

namespace Morvane::animation
{
struct ControllerConstant;

struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    int32_t m_FirstEval = 0;
    bool m_InPlayback = false;

    static const char* GetTypeString() { return "ControllerMemory"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const OffsetPtr<StateMachineMemory> none;
        TransferCountedArray<RuntimeBaseAllocator>(transfer, m_StateMachineCount, "m_StateMachineCount", m_StateMachineMemory, "m_StateMachineMemory", none);
        TransferCountedArray<RuntimeBaseAllocator>(transfer, m_LayerCount, "m_LayerCount", m_LayerWeights, "m_LayerWeights", 0.0f);
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_InPlayback, "m_InPlayback");
    }
};
static_assert(offsetof(ControllerMemory, m_Values) == 32 && offsetof(ControllerMemory, m_FirstEval) == 40 && sizeof(ControllerMemory) == 48);

struct ControllerInput
{
    // Scales the time step of every state machine.
    float m_SpeedFactor = 1;
    uint32_t m_LayerCount = 0;
    // One pending request per layer.
    GotoStateRequest* m_GotoStateRequests = nullptr;
};

struct ControllerWorkspace
{
    StateMachineOutput** m_StateMachineOutput = nullptr;
    StateMachineWorkspace** m_StateMachineWorkspace = nullptr;
    uint32_t m_StateMachineCount = 0;
    // One timing weight per synchronized layer of the largest state machine; null when none has any.
    float* m_MotionSetWeights = nullptr;
    // One flag byte per bool or trigger value of the controller; null when it has none.
    uint8_t* m_ConsumedTriggers = nullptr;
};

// Null when the allocator has no room.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, RuntimeBaseAllocator& allocator);
ControllerInput* CreateControllerInput(const ControllerConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyControllerInput(ControllerInput* input, RuntimeBaseAllocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, RuntimeBaseAllocator& allocator);
} // namespace Morvane::animation

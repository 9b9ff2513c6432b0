/*
 * Builds and frees the three records a controller instance runs on, sizing each from the counts in
 * the shared constant. The memory and workspace are built in stages under one success flag: a
 * failed stage makes the later ones skip, and the matching destroy function then takes the
 * half-built record apart. This works because arrays start zeroed and a count is stored only once
 * its arrays exist. Entry i of each per-machine or per-layer array belongs to entry i of the
 * constant's array, so gaps in the constant stay as gaps here.
 */
#include "Runtime/Animation/Morvane/ControllerMemory.h"
#include <algorithm>
#include "Runtime/Animation/Morvane/ControllerConstant.h"

namespace Morvane::animation
{
namespace
{
// The index must be below the constant's machine count, as it is not checked here. Null means that
// the array or this entry is missing.
const StateMachineConstant* StateMachineAt(const ControllerConstant& constant, uint32_t index)
{
    const OffsetPtr<StateMachineConstant>* machines = constant.m_StateMachineArray.Get();
    return machines == nullptr ? nullptr : machines[index].Get();
}

// Gives the size of the consumed-trigger flags. Two bools, one trigger and one value of another
// type count as 3; a null declaration counts as 0.
uint32_t CountBoolValues(const ValueArrayConstant* values)
{
    uint32_t count = 0;
    for (uint32_t i = 0; values != nullptr && i < values->m_Count; ++i)
    {
        const uint32_t type = values->m_ValueArray.Get()[i].m_Type;
        count += type == kBoolType || type == kTriggerType ? 1 : 0;
    }
    return count;
}
} // namespace

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, RuntimeBaseAllocator& allocator)
{
    ControllerMemory* memory = NewBlobRecord<ControllerMemory>(&allocator, 8);
    if (memory == nullptr)
        return nullptr;
    bool complete = true;
    const uint32_t machines = constant.m_StateMachineArray.IsNull() ? 0 : constant.m_StateMachineCount;
    if (machines != 0)
    {
        OffsetPtr<StateMachineMemory>* pointers = memory::NewZeroedArray<OffsetPtr<StateMachineMemory>>(machines, 8, allocator);
        complete = pointers != nullptr;
        if (pointers != nullptr)
        {
            // Attached before the entries are filled, so that if a later one fails, the destroy
            // call below reaches those already made.
            memory->m_StateMachineMemory.Set(pointers);
            memory->m_StateMachineCount = machines;
            for (uint32_t i = 0; i < machines && complete; ++i)
            {
                // A missing machine is no failure: its entry stays null and the indices still
                // match the constant.
                if (const StateMachineConstant* machine = StateMachineAt(constant, i))
                {
                    StateMachineMemory* created = CreateStateMachineMemory(*machine, allocator);
                    pointers[i].Set(created);
                    complete = created != nullptr;
                }
            }
        }
    }
    const uint32_t layers = constant.m_LayerArray.IsNull() ? 0 : constant.m_LayerCount;
    if (complete && layers != 0)
    {
        float* weights = memory::NewZeroedArray<float>(layers, 4, allocator);
        complete = weights != nullptr;
        if (weights != nullptr)
        {
            memory->m_LayerWeights.Set(weights);
            memory->m_LayerCount = layers;
            for (uint32_t i = 0; i < layers; ++i)
            {
                // The weight of a missing layer stays 0.
                if (const LayerConstant* layer = constant.m_LayerArray.Get()[i].Get())
                    weights[i] = layer->m_DefaultWeight;
            }
        }
    }
    if (complete)
    {
        // A controller without declared parameters gets a value array built from an empty
        // declaration, so a finished memory has its m_Values set in either case.
        const ValueArrayConstant none;
        const ValueArrayConstant* declared = constant.m_Values.Get();
        ValueArray* values = CreateValueArray(declared != nullptr ? *declared : none, allocator);
        memory->m_Values.Set(values);
        complete = values != nullptr;
        // Defaults overwrite the fresh values and are copied only when the constant has them.
        if (values != nullptr && !constant.m_DefaultValues.IsNull())
            ValueArrayCopy(*constant.m_DefaultValues, *values);
    }
    if (!complete)
    {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, RuntimeBaseAllocator& allocator)
{
    if (memory == nullptr)
        return;
    // Goes from the inside out: each machine memory, then the array that holds their pointers, and
    // the record itself last, since it holds the pointers to the rest.
    if (OffsetPtr<StateMachineMemory>* pointers = memory->m_StateMachineMemory.Get())
    {
        for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
            DestroyStateMachineMemory(pointers[i].Get(), allocator);
        allocator.Deallocate(pointers);
    }
    DestroyValueArray(memory->m_Values.Get(), allocator);
    memory::DeallocateIfAny(allocator, memory->m_LayerWeights.Get());
    allocator.Deallocate(memory);
}

ControllerInput* CreateControllerInput(const ControllerConstant& constant, RuntimeBaseAllocator& allocator)
{
    ControllerInput* input = NewBlobRecord<ControllerInput>(&allocator, 8);
    const uint32_t layers = constant.m_LayerArray.IsNull() ? 0 : constant.m_LayerCount;
    // One test covers two outcomes: null when the record could not be made, or a usable input
    // without requests when there are no layers.
    if (input == nullptr || layers == 0)
        return input;
    input->m_GotoStateRequests = memory::NewZeroedArray<GotoStateRequest>(layers, 4, allocator);
    if (input->m_GotoStateRequests == nullptr)
    {
        allocator.Deallocate(input);
        return nullptr;
    }
    // Set only after the request array exists, so the count never promises requests that are not
    // there.
    input->m_LayerCount = layers;
    return input;
}

void DestroyControllerInput(ControllerInput* input, RuntimeBaseAllocator& allocator)
{
    if (input == nullptr)
        return;
    memory::DeallocateIfAny(allocator, input->m_GotoStateRequests);
    allocator.Deallocate(input);
}

// Allocates the scratch storage for evaluation. The weights and flags are left null when their
// size is 0, which does not count as a failure.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, RuntimeBaseAllocator& allocator)
{
    ControllerWorkspace* workspace = NewBlobRecord<ControllerWorkspace>(&allocator, 8);
    if (workspace == nullptr)
        return nullptr;
    bool complete = true;
    const uint32_t machines = constant.m_StateMachineArray.IsNull() ? 0 : constant.m_StateMachineCount;
    uint32_t largestSynchronized = 0;
    if (machines != 0)
    {
        workspace->m_StateMachineOutput = memory::NewZeroedArray<StateMachineOutput*>(machines, 8, allocator);
        workspace->m_StateMachineWorkspace = memory::NewZeroedArray<StateMachineWorkspace*>(machines, 8, allocator);
        complete = workspace->m_StateMachineOutput != nullptr && workspace->m_StateMachineWorkspace != nullptr;
        // The destroy function indexes both arrays up to this count. If just one allocation
        // succeeded, the count stays 0, so the missing array is not touched and the other is still
        // freed.
        if (complete)
            workspace->m_StateMachineCount = machines;
        for (uint32_t i = 0; i < machines && complete; ++i)
        {
            const StateMachineConstant* machine = StateMachineAt(constant, i);
            if (machine == nullptr)
                continue;
            // The weights are sized for the largest machine, not for the sum: machines with 1, 3
            // and 2 synchronized layers need 3 floats, enough for one machine at a time.
            largestSynchronized = std::max(largestSynchronized, machine->m_SynchronizedLayerCount);
            workspace->m_StateMachineWorkspace[i] = CreateStateMachineWorkspace(*machine, LargestBlendTreeNodeCount(*machine), allocator);
            workspace->m_StateMachineOutput[i] = CreateStateMachineOutput(allocator);
            // Checked after both calls, so if one of the pair failed, the other is already stored
            // where the cleanup finds it.
            complete = workspace->m_StateMachineWorkspace[i] != nullptr && workspace->m_StateMachineOutput[i] != nullptr;
        }
    }
    // The assignment inside the condition stores the pointer and tests it in one step.
    if (complete && largestSynchronized != 0)
        complete = (workspace->m_MotionSetWeights = memory::NewZeroedArray<float>(largestSynchronized, 4, allocator)) != nullptr;
    const uint32_t bools = CountBoolValues(constant.m_Values.Get());
    if (complete && bools != 0)
        complete = (workspace->m_ConsumedTriggers = memory::NewZeroedArray<uint8_t>(bools, 1, allocator)) != nullptr;
    if (!complete)
    {
        DestroyControllerWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    // After a failure part way through, the entries not reached are still null and are passed on
    // as null.
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        DestroyStateMachineOutput(workspace->m_StateMachineOutput[i], allocator);
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspace[i], allocator);
    }
    memory::DeallocateIfAny(allocator, workspace->m_StateMachineOutput);
    memory::DeallocateIfAny(allocator, workspace->m_StateMachineWorkspace);
    memory::DeallocateIfAny(allocator, workspace->m_MotionSetWeights);
    memory::DeallocateIfAny(allocator, workspace->m_ConsumedTriggers);
    allocator.Deallocate(workspace);
}
} // namespace Morvane::animation

#include "Runtime/Animation/Morvane/StateMachine.h"
#include <algorithm>
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"

namespace Morvane::animation
{
void StateConstant::RegisterFieldRenames()
{
    RegisterAllowedFieldRename("StateConstant", "m_ID", "m_PathID");
    RegisterAllowedFieldRename("StateConstant", "m_MotionSetCount", "m_SynchronizedLayerCount");
}

void StateMachineConstant::RegisterFieldRenames()
{
    RegisterAllowedFieldRename("StateMachineConstant", "m_MotionSetCount", "m_SynchronizedLayerCount");
}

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
            if (index < 0 || uint32_t(index) >= state->m_BlendTreeCount)
                continue;
            if (const BlendTreeConstant* tree = state->m_BlendTreeArray.Get()[index].Get())
                largest = std::max(largest, tree->nodeCount);
        }
    }
    return largest;
}

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, RuntimeBaseAllocator& allocator)
{
    StateMachineMemory* memory = NewBlobRecord<StateMachineMemory>(&allocator, 8);
    if (memory == nullptr)
        return nullptr;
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

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxLeaves, RuntimeBaseAllocator& allocator)
{
    StateMachineWorkspace* workspace = NewBlobRecord<StateMachineWorkspace>(&allocator, 8);
    if (workspace == nullptr)
        return nullptr;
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
    records->count = count;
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

void DestroyStateConstant(StateConstant* state, RuntimeBaseAllocator& allocator)
{
    if (state == nullptr)
        return;
    memory::DeallocateIfAny(allocator, state->m_TransitionArray.Get());
    memory::DeallocateIfAny(allocator, state->m_BlendTreeIndexArray.Get());
    memory::DeallocateIfAny(allocator, state->m_BlendTreeArray.Get());
    allocator.Deallocate(state);
}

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

/*
 * Registers the field renames for layer and controller records, and frees those records along with
 * the pointer arrays of a controller.
 */
#include "Runtime/Animation/Morvane/ControllerConstant.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"

namespace Morvane::animation
{
void LayerConstant::RegisterFieldRenames()
{
    RegisterAllowedFieldRename("LayerConstant", "m_StateMachineMotionSetIndex", "m_StateMachineSynchronizedLayerIndex");
}

void ControllerConstant::RegisterFieldRenames()
{
    // The old name comes second, followed by the name the struct uses now.
    RegisterAllowedFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterAllowedFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}

void DestroyControllerConstant(ControllerConstant* constant, RuntimeBaseAllocator& allocator)
{
    if (constant == nullptr)
        return;
    // Only the pointer array is freed, not the layers it leads to; their addresses are lost with
    // it, so they must be released earlier.
    if (OffsetPtr<LayerConstant>* layers = constant->m_LayerArray.Get())
        allocator.Deallocate(layers);
    if (OffsetPtr<StateMachineConstant>* machines = constant->m_StateMachineArray.Get())
        allocator.Deallocate(machines);
    allocator.Deallocate(constant);
}

void DestroyLayerConstant(LayerConstant* layer, RuntimeBaseAllocator& allocator)
{
    if (layer != nullptr)
        allocator.Deallocate(layer);
}
} // namespace Morvane::animation

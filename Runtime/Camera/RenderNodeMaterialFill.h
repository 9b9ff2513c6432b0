#pragma once
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Shaders/SharedMaterialData.h"

// Fills a node's material entries, one a slot, from the allocator: retain(i, entry) sets the
// entry's shared data and queue and answers false to refuse the fill. A refused or failed fill
// gives back what it took (nothing when the entries only borrow their shared data: TakesReferences
// false) and leaves the node without materials; the entries' page memory stays with the
// allocator, as everything a node takes from it does.
template<bool TakesReferences = true, class Retain>
bool FillRenderNodeMaterialSlots(PagedLinearAllocator& allocator, RenderNode& node, int count, Retain&& retain)
{
    node.materialCount = 0;
    node.materials = nullptr;
    if (count <= 0)
        return true;
    RenderNodeMaterial* entries = static_cast<RenderNodeMaterial*>(allocator.Allocate(sizeof(RenderNodeMaterial) * size_t(count)));
    if (entries == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
    {
        entries[i].renderQueue = -1;
        if (!retain(i, entries[i]))
        {
            if constexpr (TakesReferences)
                for (int j = 0; j < i; ++j)
                    if (entries[j].sharedData != nullptr)
                        entries[j].sharedData->Release();
            return false;
        }
    }
    node.materialCount = count;
    node.materials = entries;
    return true;
}

#pragma once
#include <cstdint>
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/DynamicArray.h"

// Renderers queued for the current frame only: one scene node and one world box per renderer,
// in the same order, each node owning its renderer. The counter belongs to whoever keeps the
// list. Main thread only; culling jobs read the arrays after the main thread filled them.
struct IntermediateRenderers
{
    dynamic_array<SceneNode> nodes;
    dynamic_array<AABB> bounds;
    int32_t counter = 0;

    explicit IntermediateRenderers(MemLabelId label = kMemDynamicArray) : nodes(label), bounds(label) {}
    ~IntermediateRenderers() { Clear(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    // Releases every renderer from index start on through its deleting destructor and cuts both
    // arrays to start entries.
    void Clear(size_t start);
    int GetCount() const { return int(nodes.size()); }
};

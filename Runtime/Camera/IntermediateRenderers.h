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
    ~IntermediateRenderers() { Resize(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    // Releases every renderer from index count on through its deleting destructor (a pooled one
    // goes back to its pool) and sets both arrays to count entries, new ones empty.
    void Resize(size_t count);
    // Appends an empty node (no renderer, default flags) and an empty box for the caller to fill.
    SceneNode& AddNode();
    int GetCount() const { return int(nodes.size()); }
    const dynamic_array<SceneNode>& GetNodes() const { return nodes; }
    const dynamic_array<AABB>& GetBounds() const { return bounds; }
};

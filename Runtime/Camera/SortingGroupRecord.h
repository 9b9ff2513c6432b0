#pragma once
#include <cstdint>
#include "Runtime/Geometry/AABB.h"

// One sorting group's world bounds and sort key, named by the sorting group id of a renderer's
// sorting-group word: the sorting groups manager makes one a top-level group each frame (the
// group's position as the bounds' centre, no extent) and the renderer scene copies them whole, so
// the depth sort reads the group's centre and key in place of a node's. Plain data, any thread.
struct SortingGroupRecord
{
    AABB bounds;
    uint32_t sortKey = 0;
};

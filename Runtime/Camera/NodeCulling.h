#pragma once
#include <cmath>
#include <cstdint>
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/AABB.h"

// The per-node tests that culling jobs run over contiguous node ranges. Pure functions of their
// inputs: they read the parameters, nodes and boxes, and write only the index list they are given.

// The node's layer is in the culling mask, its scene mask shares a bit with the parameters', it
// has a renderer and is not waiting for removal.
inline bool IsNodeVisibleByMasks(const SceneNode& node, const SceneCullingParameters& parameters)
{
    return (parameters.cullingMask & (1u << (uint32_t(node.layer) & 31u))) != 0 &&
           (node.sceneCullingMask & parameters.sceneMask) != 0 && node.renderer != nullptr &&
           (node.flags & SceneNode::kRemovalPending) == 0;
}

// False when the box lies wholly behind one of the planes; a box touching a plane is kept.
inline bool IsBoxInsidePlanes(const AABB& box, const SceneCullingParameters& parameters)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int32_t i = 0; i < parameters.cullingPlaneCount; ++i)
    {
        const Vector3f& n = parameters.cullingPlanes[i].normal;
        const float distance = n.x * c.x + n.y * c.y + n.z * c.z + parameters.cullingPlanes[i].distance;
        const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
        if (distance + reach < 0.0f)
            return false;
    }
    return true;
}

// Writes from the start of output the indices in [first, end) of the nodes that pass
// IsNodeVisibleByMasks and IsBoxInsidePlanes, and sets its size. The output has room for
// end - first indices.
void CullNodesByPlanes(IndexList& output, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end);
// The same for a camera's view: nodes that cast shadows only (both top flag bits set) drop out
// before the masks and planes are tested.
void CullVisibleNodesByPlanes(IndexList& output, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end);
// The per-node test that follows the culling volume. Level-of-detail and layer-distance data do
// not exist yet, so it keeps every node.
inline void ProcessNodesAfterCulling(IndexList&, const SceneCullingParameters&, const SceneNode*, const AABB*) {}

#pragma once
#include <cmath>
#include <cstdint>
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/AABB.h"

// The per-node tests that culling jobs run over contiguous node ranges. Pure functions of their
// inputs: they read the parameters, nodes and boxes, and write only the index list they are given.

// The node's layer is in the culling mask, its scene mask shares a bit with the parameters', it
// has a renderer, is not marked never visible (which a removal waiting in the scene sets), and
// its LOD group (when it is in one) has an active level in common with the node's level mask.
// Without LOD data every level passes.
inline bool IsNodeVisibleByMasks(const SceneNode& node, const SceneCullingParameters& parameters)
{
    if ((parameters.cullingMask & (1u << (uint32_t(node.layer) & 31u))) == 0 || (node.sceneCullingMask & parameters.sceneMask) == 0 ||
        node.renderer == nullptr || (node.flags & SceneNode::kNeverVisible) != 0)
        return false;
    const uint32_t group = node.flags & SceneNode::kLODGroupIndexMask;
    if (group == 0 || node.lodCollection >= parameters.lodDataSetCount)
        return true;
    const CullingLODDataSet& set = parameters.lodDataSets[node.lodCollection];
    return int32_t(group) >= set.groupCount || (set.activeLODMasks[group] & node.lodMask) != 0;
}

// Planar: the box is not wholly behind the far plane moved to the layer's distance. Spherical:
// the box centre lies within the layer's distance of the culling position (0: no limit). Other
// modes keep every node.
inline bool IsNodeWithinLayerCullDistance(const SceneNode& node, const AABB& box, const SceneCullingParameters& parameters)
{
    const float layerDistance = parameters.layerFarCullDistances[uint32_t(node.layer) & 31u];
    if (parameters.layerCullMode == kLayerCullPlanar)
    {
        const Vector3f& n = parameters.cullingPlanes[SceneCullingParameters::kFarPlaneIndex].normal;
        const Vector3f& c = box.m_Center;
        const Vector3f& e = box.m_Extent;
        const float distance = n.x * c.x + n.y * c.y + n.z * c.z + layerDistance;
        const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
        return !(distance + reach < 0.0f);
    }
    if (parameters.layerCullMode == kLayerCullSpherical)
    {
        if (layerDistance == 0.0f)
            return true;
        const Vector3f d = box.m_Center - parameters.position;
        return d.x * d.x + d.y * d.y + d.z * d.z <= layerDistance * layerDistance;
    }
    return true;
}

// False when the box lies wholly behind one of the planes; a box touching a plane is kept. The
// plain one-plane-at-a-time form of the test CullNodesByPlanes runs four planes at once.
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
// IsNodeVisibleByMasks, the parameters' layer-distance test and the box test, and sets its size;
// nothing at all with no culling plane. The output has room for end - first indices. The box
// test runs four planes at once over groups of four (one to three groups for up to twelve
// planes), through the architecture's four-wide body.
void CullNodesByPlanes(IndexList& output, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end);
// The same through the scalar body, which the architecture's body must equal bit for bit.
void CullNodesByPlanesScalar(IndexList& output, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end);
// The same for a camera's view: nodes that cast shadows only (both top flag bits set) drop out
// before the other tests.
void CullVisibleNodesByPlanes(IndexList& output, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end);

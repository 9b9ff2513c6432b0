#include "Runtime/Camera/NodeCulling.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/AABB.h"
#include <cmath>

bool IsNodeVisibleByMasks(const SceneNode& node, const SceneCullingParameters& parameters)
{
    return (parameters.cullingMask & (1u << (uint32_t(node.layer) & 31u))) != 0 &&
           (node.sceneCullingMask & parameters.sceneMask) != 0 && node.renderer != nullptr &&
           (node.flags & SceneNode::kRemovalPending) == 0;
}

bool IsBoxInsidePlanes(const AABB& box, const SceneCullingParameters& parameters)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int32_t i = 0; i < parameters.cullingPlaneCount; ++i)
    {
        const Plane& plane = parameters.cullingPlanes[i];
        const Vector3f& n = plane.normal;
        const float distance = n.x * c.x + n.y * c.y + n.z * c.z + plane.distance;
        const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
        if (distance + reach < 0.0f)
            return false;
    }
    return true;
}

void CullShadowsOnlyNodes(IndexList& output, const SceneNode* nodes, int32_t first, int32_t end)
{
    int32_t count = 0;
    for (int32_t i = first; i < end; ++i)
        if (!nodes[i].IsShadowsOnly())
            output.indices[count++] = i;
    output.size = count;
}

void CullNodesByPlanes(IndexList& list, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list.size; ++i)
    {
        const int32_t index = list.indices[i];
        if (IsNodeVisibleByMasks(nodes[index], parameters) && IsBoxInsidePlanes(bounds[index], parameters))
            list.indices[kept++] = index;
    }
    list.size = kept;
}

void ProcessNodesAfterCulling(IndexList& list, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds)
{
    (void)list;
    (void)parameters;
    (void)nodes;
    (void)bounds;
}

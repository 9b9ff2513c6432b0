#include "Runtime/Camera/NodeCulling.h"

namespace
{
template<bool kDropShadowsOnly>
void CullRangeByPlanes(IndexList& output, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end)
{
    int32_t* out = output.indices;
    int32_t count = 0;
    for (int32_t i = first; i < end; ++i)
    {
        const SceneNode& node = nodes[i];
        if (kDropShadowsOnly && node.IsShadowsOnly())
            continue;
        if (IsNodeVisibleByMasks(node, parameters) && IsBoxInsidePlanes(bounds[i], parameters))
            out[count++] = i;
    }
    output.size = count;
}
}

void CullNodesByPlanes(IndexList& output, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end)
{
    CullRangeByPlanes<false>(output, parameters, nodes, bounds, first, end);
}

void CullVisibleNodesByPlanes(IndexList& output, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end)
{
    CullRangeByPlanes<true>(output, parameters, nodes, bounds, first, end);
}

#include "Runtime/Camera/NodeCulling.h"
#include "Runtime/Geometry/PlanesSoA.h"
#include "Runtime/Math/Float4.h"
#include <algorithm>
#include <optional>

namespace
{
// The plane groups of the parameters in registers' form, with the absolute normals the box's
// reach is measured with.
template<class Ops, int kGroups>
struct PlaneGroupsInRegisters
{
    typename Ops::Type x[kGroups], y[kGroups], z[kGroups], d[kGroups];
    typename Ops::Type ax[kGroups], ay[kGroups], az[kGroups];

    explicit PlaneGroupsInRegisters(const PlaneGroupSoA* groups)
    {
        for (int g = 0; g < kGroups; ++g)
        {
            x[g] = Ops::Load(groups[g].x);
            y[g] = Ops::Load(groups[g].y);
            z[g] = Ops::Load(groups[g].z);
            d[g] = Ops::Load(groups[g].d);
            ax[g] = Ops::Abs(x[g]);
            ay[g] = Ops::Abs(y[g]);
            az[g] = Ops::Abs(z[g]);
        }
    }

    // The scalar test's order per lane: ((nx cx + ny cy) + nz cz) + d, plus the reach
    // ((|nx| ex + |ny| ey) + |nz| ez); culled when a lane is below zero. Stops at the first group
    // that culls. lastD, when given, stands for the last group's distances.
    bool IsBoxInside(const AABB& box, const typename Ops::Type* lastD) const
    {
        const typename Ops::Type cx = Ops::Splat(box.m_Center.x), cy = Ops::Splat(box.m_Center.y), cz = Ops::Splat(box.m_Center.z);
        const typename Ops::Type ex = Ops::Splat(box.m_Extent.x), ey = Ops::Splat(box.m_Extent.y), ez = Ops::Splat(box.m_Extent.z);
        for (int g = 0; g < kGroups; ++g)
        {
            const typename Ops::Type& dg = g == kGroups - 1 && lastD != nullptr ? *lastD : d[g];
            typename Ops::Type distance = Ops::Add(Ops::Add(Ops::Add(Ops::Mul(x[g], cx), Ops::Mul(y[g], cy)), Ops::Mul(z[g], cz)), dg);
            typename Ops::Type reach = Ops::Add(Ops::Add(Ops::Mul(ax[g], ex), Ops::Mul(ay[g], ey)), Ops::Mul(az[g], ez));
            if (Ops::AnyLessThanZero(Ops::Add(distance, reach)))
                return false;
        }
        return true;
    }
};

// The planar layer test is one more plane (the far plane's normal at the layer's distance): with
// a free lane in the last group it rides along there, the group's distances taken per layer.
template<class Ops>
struct LayerPlaneDistances
{
    typename Ops::Type perLayer[SceneCullingParameters::kLayerCount];

    LayerPlaneDistances(const PlaneGroupSoA& lastGroup, int firstLayerLane, const SceneCullingParameters& parameters)
    {
        for (int layer = 0; layer < SceneCullingParameters::kLayerCount; ++layer)
        {
            float lanes[4];
            for (int lane = 0; lane < 4; ++lane)
                lanes[lane] = lane >= firstLayerLane ? parameters.layerFarCullDistances[layer] : lastGroup.d[lane];
            perLayer[layer] = Ops::Load(lanes);
        }
    }
};

// One of the functions per plane-group count and layer mode: no branch on either in the loop.
// With kFoldedLayer the planar layer test is the last group's layer lanes.
template<class Ops, int kGroups, int kLayerMode, bool kDropShadowsOnly, bool kFoldedLayer>
void CullRange(IndexList& output, const SceneCullingParameters& parameters, const PlaneGroupSoA* groups, const SceneNode* nodes,
               const AABB* bounds, int32_t first, int32_t end)
{
    const PlaneGroupsInRegisters<Ops, kGroups> planes(groups);
    std::optional<LayerPlaneDistances<Ops>> layerDistances;
    if (kFoldedLayer)
        layerDistances.emplace(groups[kGroups - 1], parameters.cullingPlaneCount % 4, parameters);
    int32_t* out = output.indices;
    int32_t count = 0;
    for (int32_t i = first; i < end; ++i)
    {
        const SceneNode& node = nodes[i];
        if (kDropShadowsOnly && node.IsShadowsOnly())
            continue;
        if (!IsNodeVisibleByMasks(node, parameters))
            continue;
        if (!kFoldedLayer && (kLayerMode == kLayerCullPlanar || kLayerMode == kLayerCullSpherical))
            if (!IsNodeWithinLayerCullDistance(node, bounds[i], parameters))
                continue;
        const typename Ops::Type* lastD = kFoldedLayer ? &layerDistances->perLayer[uint32_t(node.layer) & 31u] : nullptr;
        if (planes.IsBoxInside(bounds[i], lastD))
            out[count++] = i;
    }
    output.size = count;
}

template<class Ops, int kGroups, bool kDropShadowsOnly>
void CullRangeByMode(IndexList& output, const SceneCullingParameters& parameters, const PlaneGroupSoA* groups, bool foldedLayer,
                     const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end)
{
    switch (parameters.layerCullMode)
    {
        case kLayerCullPlanar:
            if (foldedLayer)
                CullRange<Ops, kGroups, kLayerCullPlanar, kDropShadowsOnly, true>(output, parameters, groups, nodes, bounds, first, end);
            else
                CullRange<Ops, kGroups, kLayerCullPlanar, kDropShadowsOnly, false>(output, parameters, groups, nodes, bounds, first, end);
            break;
        case kLayerCullSpherical:
            CullRange<Ops, kGroups, kLayerCullSpherical, kDropShadowsOnly, false>(output, parameters, groups, nodes, bounds, first, end);
            break;
        default:
            CullRange<Ops, kGroups, kLayerCullNone, kDropShadowsOnly, false>(output, parameters, groups, nodes, bounds, first, end);
            break;
    }
}

template<class Ops, bool kDropShadowsOnly>
void CullByPlanes(IndexList& output, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end)
{
    if (parameters.cullingPlaneCount <= 0)
        return;
    const int planeCount = parameters.cullingPlaneCount < 12 ? parameters.cullingPlaneCount : 12;
    Plane planes[12];
    std::copy(parameters.cullingPlanes, parameters.cullingPlanes + planeCount, planes);
    // Planar layer distances with a free lane: the far plane's normal joins as the last plane.
    const bool foldedLayer = parameters.layerCullMode == kLayerCullPlanar && planeCount % 4 != 0;
    if (foldedLayer)
        planes[planeCount] = Plane(parameters.cullingPlanes[SceneCullingParameters::kFarPlaneIndex].normal, 0.0f);
    PlaneGroupSoA groups[3];
    switch (PreparePlanesSoA(planes, planeCount + (foldedLayer ? 1 : 0), groups))
    {
        case 1:
            CullRangeByMode<Ops, 1, kDropShadowsOnly>(output, parameters, groups, foldedLayer, nodes, bounds, first, end);
            break;
        case 2:
            CullRangeByMode<Ops, 2, kDropShadowsOnly>(output, parameters, groups, foldedLayer, nodes, bounds, first, end);
            break;
        default:
            CullRangeByMode<Ops, 3, kDropShadowsOnly>(output, parameters, groups, foldedLayer, nodes, bounds, first, end);
            break;
    }
}

}

void CullNodesByPlanes(IndexList& output, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end)
{
    CullByPlanes<Float4Ops, false>(output, parameters, nodes, bounds, first, end);
}

void CullNodesByPlanesScalar(IndexList& output, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end)
{
    CullByPlanes<ScalarFloat4Ops, false>(output, parameters, nodes, bounds, first, end);
}

void CullVisibleNodesByPlanes(IndexList& output, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end)
{
    CullByPlanes<Float4Ops, true>(output, parameters, nodes, bounds, first, end);
}

// Shadow caster culling against a plain loop doing the same work.
//
// ShadowCasterCull: one point light's caster test of one block of 10,000 nodes, single-threaded:
// the node culling with the light's caster planes and the refinement (caster candidate and the
// light's sphere) through CullShadowCastersBlock; the anchor runs the same mask, plane (one at a
// time), candidate and sphere tests in one scalar loop into the same list. Half the nodes are in
// the light's volume, a third of those cast shadows, and half of those are within its range.
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/NodeCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kCasterNodes = 10000;

class CasterOnlyRenderer : public BaseRenderer
{
public:
    CasterOnlyRenderer() : BaseRenderer(kRendererTilemap) {}
};

struct CasterInput
{
    CasterOnlyRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> output;
    SharedLightData* light = nullptr;
    ShadowCullData shadow;
    LightShadowCasterCulling record;
    ShadowCasterCullingContext context;
    RendererCullData list;

    CasterInput()
    {
        CameraCullingParameters camera;
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        camera.worldToClip = projection;
        camera.cullingMatrix = projection;
        ExtractProjectionPlanes(camera.worldToClip, camera.cameraPlanes);
        camera.nearClip = camera.projectionNear = 0.3f;
        camera.farClip = camera.projectionFar = 100.0f;
        SetupShadowCullData(camera, ReplacementShaderInfo{}, nullptr, 1, shadow, 40.0f);

        light = ZELKO_NEW(SharedLightData, kMemShadow)(kMemShadow);
        light->m_Type = 2;
        light->m_Range = 6.0f;
        light->m_Shadows.m_Type = 1;
        light->localToWorld.SetPosition(Vector3f(0.0f, 0.0f, -10.0f));

        for (int i = 0; i < kCasterNodes; ++i)
        {
            SceneNode node;
            node.renderer = &renderer;
            node.SetCastShadows(i % 3 == 0 ? 1u : 0u);
            nodes.push_back(node);
            // Even nodes ahead of the camera (within the range or just beyond it), odd ones behind it.
            const float spread = float(i % 11) * 0.4f;
            const float z = i % 2 == 0 ? -10.0f + (i % 4 == 0 ? spread : 7.0f + spread) : 20.0f + spread;
            bounds.push_back(AABB(Vector3f(spread - 2.0f, 0.5f * spread - 1.0f, z), Vector3f(0.3f, 0.3f, 0.3f)));
        }
        output.resize(kCasterNodes);
        SceneCullingParameters scene;
        scene.renderingPath = 1;
        SetupLightShadowCasterCulling(record, scene, shadow, *light);
        list = RendererCullData{nodes.data(), bounds.data(), kCasterNodes};
        CameraCullingContext cullingContext;
        const Vector3f p = light->localToWorld.GetPosition();
        SetupShadowCasterCullingContext(context, record, shadow, *light, Vector4f(p.x, p.y, p.z, light->m_Range), cullingContext, false);
    }
    ~CasterInput() { light->Release(); }
};

CasterInput& GetCasterInput()
{
    static CasterInput* input = new CasterInput();
    return *input;
}

void BM_ShadowCasterCull_Ours(benchmark::State& state)
{
    CasterInput& input = GetCasterInput();
    int32_t kept = 0;
    for (auto _ : state)
    {
        IndexList list(input.output.data(), 0, kCasterNodes);
        CullShadowCastersBlock(list, input.context, input.list, 0, kCasterNodes);
        kept = list.size;
        benchmark::DoNotOptimize(input.output.data());
    }
    state.counters["casters"] = double(kept);
}

void BM_ShadowCasterCull_Anchor(benchmark::State& state)
{
    CasterInput& input = GetCasterInput();
    const SceneCullingParameters& parameters = input.record.cullingParameters;
    const Vector4f sphere = input.context.lightSphere;
    const uint32_t mask = input.light->m_CullingMask & input.shadow.cullingMask;
    int32_t kept = 0;
    for (auto _ : state)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < kCasterNodes; ++i)
        {
            const SceneNode& node = input.nodes[size_t(i)];
            const AABB& box = input.bounds[size_t(i)];
            if (!IsNodeVisibleByMasks(node, parameters) || !IsBoxInsidePlanes(box, parameters))
                continue;
            if (node.GetCastShadows() == 0 || (mask & (1u << (uint32_t(node.layer) & 31u))) == 0)
                continue;
            float distanceSquared = 0.0f;
            for (int axis = 0; axis < 3; ++axis)
            {
                const float d = std::max(std::fabs(box.m_Center[axis] - sphere[axis]) - box.m_Extent[axis], 0.0f);
                distanceSquared += d * d;
            }
            if (distanceSquared < sphere.w * sphere.w)
                input.output[size_t(count++)] = i;
        }
        kept = count;
        benchmark::DoNotOptimize(input.output.data());
    }
    state.counters["casters"] = double(kept);
}
}

// ratio-target: ShadowCasterCull <= 1.15
BENCHMARK(BM_ShadowCasterCull_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShadowCasterCull_Anchor)->Unit(benchmark::kMicrosecond);

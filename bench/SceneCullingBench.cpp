// The renderer scene's culling and churn against plain loops doing the same work.
//
// SceneCulling: one list of 20,000 nodes, six planes, a third of the nodes visible, culled through
// the scene culling jobs on 1, 2 and 4 workers (the argument) and waited for; the anchor runs the
// same visibility and plane tests in one loop on the main thread into the same output list.
// RendererChurn: 10,000 renderers added, every third removed and all of those added again
// through the renderer scene; the anchor keeps three parallel std::vectors (node, bounds,
// visibility byte) with push-back and swap-with-last removal that writes the moved renderer's
// handle. Both free their storage and forget the handles at the end of each pass.
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/NodeCulling.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Threading/ProcessorCount.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr int kCulledNodes = 20000;
constexpr int kChurnRenderers = 10000;

class CullingOnlyRenderer : public BaseRenderer
{
public:
    CullingOnlyRenderer() : BaseRenderer(kRendererTilemap) {}
};

struct CullingInput
{
    CullingOnlyRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> output;
    SceneCullingParameters parameters;

    CullingInput()
    {
        // The box [-10, 10]^3; every third node inside it, the others just outside one face.
        const Plane planes[] = {Plane(1, 0, 0, 10), Plane(-1, 0, 0, 10), Plane(0, 1, 0, 10),
                                Plane(0, -1, 0, 10), Plane(0, 0, 1, 10), Plane(0, 0, -1, 10)};
        for (int i = 0; i < 6; ++i)
            parameters.cullingPlanes[i] = planes[i];
        parameters.cullingPlaneCount = 6;
        for (int i = 0; i < kCulledNodes; ++i)
        {
            SceneNode node;
            node.renderer = &renderer;
            nodes.push_back(node);
            const float offset = float(i % 7) - 3.0f;
            const Vector3f centre = i % 3 == 0 ? Vector3f(offset, -offset, offset * 0.5f) : Vector3f(offset, 12.0f + float(i % 5), offset);
            bounds.push_back(AABB(centre, Vector3f(0.5f, 0.5f, 0.5f)));
        }
        output.resize(kCulledNodes);
    }
};

CullingInput& GetCullingInput()
{
    static CullingInput input;
    return input;
}

void RestartJobSystem(int workers)
{
    StopJobWorkers();
    CleanupJobSystem();
    SetProcessorCountOverride(workers + 1);
    InitializeJobSystem();
}

void BM_SceneCulling_Ours(benchmark::State& state)
{
    RestartJobSystem(int(state.range(0)));
    CullingInput& input = GetCullingInput();
    CameraCullingContext context;
    context.renderers[1] = {input.nodes.data(), input.bounds.data(), kCulledNodes};
    CullingOutput output;
    for (auto _ : state)
    {
        output.visible[1] = IndexList(input.output.data(), 0, kCulledNodes);
        JobFence fence;
        ScheduleSceneCullingListJobs(context, fence, output, input.parameters);
        SyncFence(fence);
        benchmark::DoNotOptimize(output.visible[1].size);
    }
    if (output.visible[1].size != kCulledNodes / 3 + 1)
        state.SkipWithError("not a third of the nodes visible");
    state.SetItemsProcessed(state.iterations() * kCulledNodes);
}

void BM_SceneCulling_Anchor(benchmark::State& state)
{
    CullingInput& input = GetCullingInput();
    int32_t visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        int32_t* out = input.output.data();
        for (int32_t i = 0; i < kCulledNodes; ++i)
        {
            const SceneNode& node = input.nodes[size_t(i)];
            if (!node.IsShadowsOnly() && IsNodeVisibleByMasks(node, input.parameters) && IsBoxInsidePlanes(input.bounds[size_t(i)], input.parameters))
                out[visible++] = i;
        }
        benchmark::DoNotOptimize(visible);
        benchmark::ClobberMemory();
    }
    if (visible != kCulledNodes / 3 + 1)
        state.SkipWithError("not a third of the nodes visible");
    state.SetItemsProcessed(state.iterations() * kCulledNodes);
}
// ratio-target: SceneCulling/1/real_time <= 1.1
// ratio-target: SceneCulling/4/real_time <= 0.6
BENCHMARK(BM_SceneCulling_Ours)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneCulling_Anchor)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

std::vector<MeshRenderer*>& ChurnRenderers()
{
    static std::vector<MeshRenderer*> renderers;
    if (renderers.empty())
        for (int i = 0; i < kChurnRenderers; ++i)
            renderers.push_back(CreateObject<MeshRenderer>());
    return renderers;
}

void BM_RendererChurn_Ours(benchmark::State& state)
{
    std::vector<MeshRenderer*>& renderers = ChurnRenderers();
    RendererScene& scene = GetRendererScene();
    for (auto _ : state)
    {
        for (MeshRenderer* renderer : renderers)
            scene.AddRenderer(*renderer);
        for (size_t i = 0; i < renderers.size(); i += 3)
        {
            scene.RemoveRenderer(renderers[i]->GetSceneHandle());
            renderers[i]->SetSceneHandle(-1);
        }
        for (size_t i = 0; i < renderers.size(); i += 3)
            scene.AddRenderer(*renderers[i]);
        benchmark::DoNotOptimize(scene.GetNodes());
        scene.DestroyAllNodes();
    }
    state.SetItemsProcessed(state.iterations() * kChurnRenderers);
}

void BM_RendererChurn_Anchor(benchmark::State& state)
{
    std::vector<MeshRenderer*>& renderers = ChurnRenderers();
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<uint8_t> visibility;
    auto add = [&](MeshRenderer* renderer) {
        SceneNode node;
        node.renderer = renderer;
        node.layer = renderer->GetLayer();
        renderer->SetSceneHandle(int32_t(nodes.size()));
        nodes.push_back(node);
        bounds.push_back(AABB());
        visibility.push_back(0);
    };
    for (auto _ : state)
    {
        for (MeshRenderer* renderer : renderers)
            add(renderer);
        for (size_t i = 0; i < renderers.size(); i += 3)
        {
            const size_t handle = size_t(renderers[i]->GetSceneHandle());
            if (handle != nodes.size() - 1)
            {
                nodes[handle] = nodes.back();
                bounds[handle] = bounds.back();
                visibility[handle] = visibility.back();
                nodes[handle].renderer->SetSceneHandle(int32_t(handle));
            }
            nodes.pop_back();
            bounds.pop_back();
            visibility.pop_back();
            renderers[i]->SetSceneHandle(-1);
        }
        for (size_t i = 0; i < renderers.size(); i += 3)
            add(renderers[i]);
        benchmark::DoNotOptimize(nodes.data());
        for (const SceneNode& node : nodes)
            node.renderer->SetSceneHandle(-1);
        std::vector<SceneNode>().swap(nodes);
        std::vector<AABB>().swap(bounds);
        std::vector<uint8_t>().swap(visibility);
    }
    state.SetItemsProcessed(state.iterations() * kChurnRenderers);
}
// ratio-target: RendererChurn <= 1.3
BENCHMARK(BM_RendererChurn_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RendererChurn_Anchor)->Unit(benchmark::kMicrosecond);
}

// The renderer scene's culling and churn, node culling and render-node preparation against plain
// loops doing the same work.
//
// SceneCulling: one list of 20,000 nodes, six planes, a third of the nodes visible, culled through
// the scene culling jobs on 1, 2 and 4 workers (the argument) and waited for; the anchor runs the
// same visibility and plane tests in one loop on the main thread into the same output list.
// RendererChurn: 10,000 renderers added, every third removed and all of those added again
// through the renderer scene; the anchor keeps three parallel std::vectors (node, bounds,
// visibility byte) with push-back and swap-with-last removal that writes the moved renderer's
// handle. Both free their storage and forget the handles at the end of each pass.
// CullNodesByPlanes: 10,000 nodes, six planes, planar layer distances, single-threaded; the anchor
// runs the same mask, layer-distance and box-against-plane tests one plane at a time with the
// same early exit into the same output list.
// RenderNodePreparation: 10,000 visible test renderers (a material and a property sheet each) turned
// into render nodes by ScheduleRenderNodePreparation and FinishRenderNodePreparation on 1 and 4
// workers (the argument), the renderers' type with a warm callback that fetches the material's
// count for the fill's reference, as the engine's renderer types fetch what their fills read beside
// the renderer; the anchor walks the same five visible lists on the main thread, looks
// up each node, takes its type and calls the same job prepare function into a node array sized
// once. Both release the nodes at the end of each pass, outside the timing.
#include "AllocationCounter.h"
#include "HeapLimits.h"
#include "JobWorkers.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/NodeCulling.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Threading/ProcessorCount.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// The churn frees the scene's arrays (some 100-250 KB each) every pass, and the preparation its
// pages: whether the heap kept them decided between 140 and 530 us a churn pass, on either side,
// with what had run before in the process.
const bool kHeapLimitsFixed = FixHeapLimits(32 << 20, 256 << 20);

constexpr int kCulledNodes = 20000;
constexpr int kChurnRenderers = 10000;
constexpr int kPreparedNodes = 10000;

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


struct PlaneCullingInput
{
    CullingOnlyRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> output;
    SceneCullingParameters parameters;
    int32_t expected = 0;

    PlaneCullingInput()
    {
        // A frustum-like box [-10, 10] x [-10, 10] x [0, 40] with the far plane last; layers 0-3
        // end at 40, 30, 20 and 10 along +z.
        const Plane planes[] = {Plane(1, 0, 0, 10), Plane(-1, 0, 0, 10), Plane(0, 1, 0, 10),
                                Plane(0, -1, 0, 10), Plane(0, 0, 1, 0), Plane(0, 0, -1, 40)};
        for (int i = 0; i < 6; ++i)
            parameters.cullingPlanes[i] = planes[i];
        parameters.cullingPlaneCount = 6;
        parameters.layerCullMode = kLayerCullPlanar;
        for (int layer = 0; layer < 32; ++layer)
            parameters.layerFarCullDistances[layer] = 40.0f - 10.0f * float(layer % 4);
        for (int i = 0; i < kPreparedNodes; ++i)
        {
            SceneNode node;
            node.renderer = &renderer;
            node.layer = i % 4;
            nodes.push_back(node);
            const float a = float((i * 37) % 29) - 14.0f;
            const float b = float((i * 53) % 27) - 13.0f;
            const float z = float((i * 17) % 50) - 5.0f;
            bounds.push_back(AABB(Vector3f(a, b, z), Vector3f(0.5f, 0.5f, 0.5f)));
        }
        output.resize(kPreparedNodes);
        for (int32_t i = 0; i < kPreparedNodes; ++i)
            expected += IsNodeVisibleByMasks(nodes[size_t(i)], parameters) && IsNodeWithinLayerCullDistance(nodes[size_t(i)], bounds[size_t(i)], parameters) &&
                                IsBoxInsidePlanes(bounds[size_t(i)], parameters)
                            ? 1
                            : 0;
    }
};

PlaneCullingInput& GetPlaneCullingInput()
{
    static PlaneCullingInput input;
    return input;
}

void BM_CullNodesByPlanes_Ours(benchmark::State& state)
{
    PlaneCullingInput& input = GetPlaneCullingInput();
    IndexList output;
    for (auto _ : state)
    {
        output = IndexList(input.output.data(), 0, kPreparedNodes);
        CullNodesByPlanes(output, input.parameters, input.nodes.data(), input.bounds.data(), 0, kPreparedNodes);
        benchmark::DoNotOptimize(output.size);
        benchmark::ClobberMemory();
    }
    if (output.size != input.expected)
        state.SkipWithError("not the plain loop's nodes");
    state.SetItemsProcessed(state.iterations() * kPreparedNodes);
}

void BM_CullNodesByPlanes_Anchor(benchmark::State& state)
{
    PlaneCullingInput& input = GetPlaneCullingInput();
    int32_t visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        int32_t* out = input.output.data();
        for (int32_t i = 0; i < kPreparedNodes; ++i)
        {
            const SceneNode& node = input.nodes[size_t(i)];
            const AABB& box = input.bounds[size_t(i)];
            if (IsNodeVisibleByMasks(node, input.parameters) && IsNodeWithinLayerCullDistance(node, box, input.parameters) &&
                IsBoxInsidePlanes(box, input.parameters))
                out[visible++] = i;
        }
        benchmark::DoNotOptimize(visible);
        benchmark::ClobberMemory();
    }
    if (visible != input.expected)
        state.SkipWithError("not the kernel's nodes");
    state.SetItemsProcessed(state.iterations() * kPreparedNodes);
}
// ratio-target: CullNodesByPlanes <= 0.8
BENCHMARK(BM_CullNodesByPlanes_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CullNodesByPlanes_Anchor)->Unit(benchmark::kMicrosecond);

// A renderer with one material and one property sheet, prepared by the fill operations.
class PreparedRenderer : public BaseRenderer
{
public:
    explicit PreparedRenderer(SharedMaterialData* material) : BaseRenderer(kRendererTilemap), m_Material(material) {}
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialID(int) const override { return 1; }
    void SetSheet(ShaderPropertySheet* sheet)
    {
        sheet->AddRef();
        m_CustomProperties = sheet;
    }

protected:
    SharedMaterialData* RetainMaterialData(int, bool, int32_t& renderQueue) const override
    {
        renderQueue = -1;
        m_Material->AddRef();
        return m_Material;
    }

public:
    void FetchMaterialCount() const { m_Material->PrefetchCount(); }

private:
    SharedMaterialData* m_Material;
};

// The type's warm callback, as the engine's renderer types have one: the fill takes a reference on
// the renderer's material.
void WarmPreparedRenderer(const BaseRenderer& renderer)
{
    static_cast<const PreparedRenderer&>(renderer).FetchMaterialCount();
}

bool PrepareNode(BaseRenderer& renderer, RenderNode* nodes, int index, float lodFade, PagedLinearAllocator& allocator, uintptr_t, uintptr_t)
{
    RenderNode& node = nodes[index];
    renderer.FillRenderNodeBasics(node, lodFade);
    ShaderPropertySheet* sheet = renderer.GetCustomProperties();
    BaseRenderer::FillRenderNodeCustomProperties(&sheet, 1, allocator, node);
    static const RenderNodeProbeContext kNoProbes;
    int32_t hint = -1;
    renderer.FillRenderNodeProbes(node, 0, hint, -1, kNoProbes);
    if (!renderer.FillRenderNodeMaterialsChecked(allocator, node))
    {
        ReleaseRenderNode(node);
        return false;
    }
    return true;
}

// Each renderer with a material and a property sheet of its own, as distinct renderers of a scene
// have: one shared by all would measure the cache line of its reference count passed between the
// workers rather than the preparation.
struct PreparationInput
{
    std::vector<SharedMaterialData*> materials;
    std::vector<ShaderPropertySheet*> sheets;
    std::vector<PreparedRenderer*> renderers;
    std::vector<SceneNode> nodes;
    std::vector<int32_t> visible[kVisibleListCount];
    IndexList lists[kVisibleListCount];
    RenderNodeSourceNodes sources;

    PreparationInput()
    {
        for (int i = 0; i < kPreparedNodes; ++i)
        {
            materials.push_back(ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader));
            sheets.push_back(ZELKO_NEW(ShaderPropertySheet, kMemShader)(kMemShader));
            sheets.back()->ComputeHash();
            renderers.push_back(new PreparedRenderer(materials.back()));
            renderers.back()->SetSheet(sheets.back());
            SceneNode node;
            node.renderer = renderers.back();
            nodes.push_back(node);
        }
        // Visible nodes spread over the two renderer-scene kinds, every other node.
        for (int i = 0; i < kPreparedNodes; ++i)
            visible[i % 2].push_back(i);
        for (int kind = 0; kind < kVisibleListCount; ++kind)
        {
            lists[kind] = IndexList(visible[kind].data(), int32_t(visible[kind].size()), int32_t(visible[kind].size()));
            sources.nodes[kind] = nodes.data();
        }
        RegisterRenderNodePrepareCallbacks(kRendererTilemap, &PrepareNode, &PrepareNode, 0, 0);
        SetRenderNodePrepareWarm(kRendererTilemap, &WarmPreparedRenderer);
    }
};

PreparationInput& GetPreparationInput()
{
    static PreparationInput input;
    return input;
}

void BM_RenderNodePreparation_Ours(benchmark::State& state)
{
    RestartJobSystem(int(state.range(0)));
    PreparationInput& input = GetPreparationInput();
    RenderNodeQueue queue;
    auto prepare = [&] {
        FinishRenderNodePreparation(ScheduleRenderNodePreparation(queue, input.sources, input.lists, nullptr, kPrepareRenderNodesFillProbes));
    };
    // A first pass sizes the queue's storage, which later passes keep.
    prepare();
    queue.Clear(true);
    StartCountingAllocations();
    prepare();
    const uint64_t allocations = StopCountingAllocations();
    state.counters["heap allocations"] = benchmark::Counter(double(allocations));
    if (queue.GetSize() != kPreparedNodes)
        state.SkipWithError("not every visible renderer became a node");
    queue.Clear(true);
    for (auto _ : state)
    {
        prepare();
        benchmark::DoNotOptimize(queue.GetNodes());
        state.PauseTiming();
        queue.Clear(true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPreparedNodes);
}

void BM_RenderNodePreparation_Anchor(benchmark::State& state)
{
    PreparationInput& input = GetPreparationInput();
    std::vector<RenderNode> nodes(kPreparedNodes);
    PageAllocator pages("RenderNodePreparationAnchor", kMemTempJobAlloc);
    for (auto _ : state)
    {
        PagedLinearAllocator allocator(&pages);
        int produced = 0;
        for (int kind = 0; kind < kVisibleListCount; ++kind)
            for (int32_t i = 0; i < input.lists[kind].size; ++i)
            {
                BaseRenderer& renderer = *input.sources.nodes[kind][input.lists[kind].indices[i]].renderer;
                const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(uint32_t(renderer.GetRendererType()));
                if (callbacks.prepareStrict(renderer, nodes.data(), produced, 0.0f, allocator, callbacks.userWord0, callbacks.userWord1))
                    ++produced;
            }
        benchmark::DoNotOptimize(nodes.data());
        state.PauseTiming();
        for (int i = 0; i < produced; ++i)
            ReleaseRenderNode(nodes[size_t(i)]);
        pages.ReleaseAllPages();
        state.ResumeTiming();
        if (produced != kPreparedNodes)
            state.SkipWithError("not every visible renderer became a node");
    }
    state.SetItemsProcessed(state.iterations() * kPreparedNodes);
}
// ratio-target: RenderNodePreparation/1/real_time <= 1.15
// ratio-target: RenderNodePreparation/4/real_time <= 0.6
BENCHMARK(BM_RenderNodePreparation_Ours)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderNodePreparation_Anchor)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

// Node culling and render-node preparation against plain loops doing the same specified work.
//
// CullNodesByPlanes: 10,000 nodes, six planes, planar layer distances, single-threaded; the anchor
// runs the same mask, layer-distance and box-against-plane tests one plane at a time with the
// same early exit into the same output list.
// RenderNodePreparation: 10,000 visible test renderers (one material, one property sheet) turned
// into render nodes by ScheduleRenderNodePreparation and FinishRenderNodePreparation on 1 and 4
// workers (the argument); the anchor walks the same five visible lists on the main thread, looks
// up each node, takes its type and calls the same job prepare function into a node array sized
// once. Both release the nodes at the end of each pass.
#include "AllocationCounter.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/NodeCulling.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Threading/ProcessorCount.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// Times node culling and render-node preparation, each through an Ours function and an Anchor
// function that read the same static input. The inputs are built on first use, before the timed
// loops, and later calls reuse them. Each function compares its node count with the expected one
// and reports an error on a mismatch, so a wrong result does not pass as a time. Culling runs on
// the calling thread, while our preparation first restarts the job system for the requested
// workers. Both preparation paths need the callback that the PreparationInput constructor
// registers, so GetPreparationInput has to run before any node is prepared.
constexpr int kNodes = 10000;

class CullingOnlyRenderer : public BaseRenderer
{
public:
    CullingOnlyRenderer() : BaseRenderer(kRendererTilemap) {}
};

// The nodes hold the address of the renderer member, so an instance must stay where it was built;
// the static in GetCullingInput keeps it in place.
struct CullingInput
{
    CullingOnlyRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> output;
    SceneCullingParameters parameters;
    int32_t expected = 0;

    CullingInput()
    {
        // A frustum-like box [-10, 10] x [-10, 10] x [0, 40] with the far plane last; layers 0-3
        // end at 40, 30, 20 and 10 along +z.
        const Plane planes[] = {Plane(1, 0, 0, 10), Plane(-1, 0, 0, 10), Plane(0, 1, 0, 10),
                                Plane(0, -1, 0, 10), Plane(0, 0, 1, 0), Plane(0, 0, -1, 40)};
        for (int i = 0; i < 6; ++i)
            parameters.cullingPlanes[i] = planes[i];
        parameters.cullingPlaneCount = 6;
        parameters.layerCullMode = kLayerCullPlanar;
        // The four distances repeat over all 32 layers: layer 5 gives 5 % 4 = 1 and so 40 - 10 =
        // 30. The nodes use layers 0 to 3.
        for (int layer = 0; layer < 32; ++layer)
            parameters.layerFarCullDistances[layer] = 40.0f - 10.0f * float(layer % 4);
        for (int i = 0; i < kNodes; ++i)
        {
            SceneNode node;
            node.renderer = &renderer;
            node.layer = i % 4;
            nodes.push_back(node);
            // The multipliers share no factor with their moduli, so the centres take every whole x
            // in -14..14, y in -13..13 and z in -5..44, which puts some nodes beyond each plane.
            // Node 1 gets x = 37 % 29 - 14 = -6, y = 53 % 27 - 13 = 13 and z = 17 - 5 = 12, past
            // the plane at y = 10.
            const float a = float((i * 37) % 29) - 14.0f;
            const float b = float((i * 53) % 27) - 13.0f;
            const float z = float((i * 17) % 50) - 5.0f;
            bounds.push_back(AABB(Vector3f(a, b, z), Vector3f(0.5f, 0.5f, 0.5f)));
        }
        // Room for every node, since both benchmarks write indices through a raw pointer into this
        // storage and cannot grow it.
        output.resize(kNodes);
        // The reference count comes from the one-node tests, outside the timed loops. The runs
        // compare only how many nodes passed, not which ones.
        for (int32_t i = 0; i < kNodes; ++i)
            expected += IsNodeVisibleByMasks(nodes[size_t(i)], parameters) && IsNodeWithinLayerCullDistance(nodes[size_t(i)], bounds[size_t(i)], parameters) &&
                                IsBoxInsidePlanes(bounds[size_t(i)], parameters)
                            ? 1
                            : 0;
    }
};

CullingInput& GetCullingInput()
{
    static CullingInput input;
    return input;
}

void BM_CullNodesByPlanes_Ours(benchmark::State& state)
{
    CullingInput& input = GetCullingInput();
    IndexList output;
    for (auto _ : state)
    {
        // Each pass starts from a list of size 0 and capacity kNodes over the shared buffer, so no
        // result carries over from the previous pass.
        output = IndexList(input.output.data(), 0, kNodes);
        CullNodesByPlanes(output, input.parameters, input.nodes.data(), input.bounds.data(), 0, kNodes);
        // Using the size alone would not keep the index writes; ClobberMemory makes the compiler
        // assume that they are read.
        benchmark::DoNotOptimize(output.size);
        benchmark::ClobberMemory();
    }
    if (output.size != input.expected)
        state.SkipWithError("not the plain loop's nodes");
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_CullNodesByPlanes_Anchor(benchmark::State& state)
{
    CullingInput& input = GetCullingInput();
    int32_t visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        int32_t* out = input.output.data();
        for (int32_t i = 0; i < kNodes; ++i)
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
    state.SetItemsProcessed(state.iterations() * kNodes);
}
// ratio-target: CullNodesByPlanes <= 0.8
BENCHMARK(BM_CullNodesByPlanes_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CullNodesByPlanes_Anchor)->Unit(benchmark::kMicrosecond);

// A renderer with one material and one property sheet, prepared by the fill operations.
class PreparedRenderer : public BaseRenderer
{
public:
    // The material is borrowed without taking a reference, so it must outlive the renderer.
    explicit PreparedRenderer(SharedMaterialData* material) : BaseRenderer(kRendererTilemap), m_Material(material) {}
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialID(int) const override { return 1; }
    void SetSheet(ShaderPropertySheet* sheet)
    {
        sheet->AddRef();
        m_CustomProperties = sheet;
    }

protected:
    // Adds a reference on every call, so the caller holds one of its own besides the creator's.
    SharedMaterialData* RetainMaterialData(int, bool, int32_t& renderQueue) const override
    {
        renderQueue = -1;
        m_Material->AddRef();
        return m_Material;
    }

private:
    SharedMaterialData* m_Material;
};

// Fills nodes[index] and returns whether the slot now holds a usable node. On a material failure
// it first releases what the earlier fill steps put there, because the anchor reuses that slot for
// the next renderer and later releases only the nodes it counted.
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

// The lists point into the visible vectors and the sources into nodes, so none of these vectors
// may grow once the constructor has finished.
struct PreparationInput
{
    SharedMaterialData* material;
    ShaderPropertySheet* sheet;
    std::vector<PreparedRenderer*> renderers;
    std::vector<SceneNode> nodes;
    std::vector<int32_t> visible[kVisibleListCount];
    IndexList lists[kVisibleListCount];
    RenderNodeSourceNodes sources;

    PreparationInput()
    {
        material = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);
        sheet = ZELKO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        sheet->ComputeHash();
        for (int i = 0; i < kNodes; ++i)
        {
            renderers.push_back(new PreparedRenderer(material));
            renderers.back()->SetSheet(sheet);
            SceneNode node;
            node.renderer = renderers.back();
            nodes.push_back(node);
        }
        // Visible nodes spread over the two renderer-scene kinds, every other node.
        for (int i = 0; i < kNodes; ++i)
            visible[i % 2].push_back(i);
        // Even indices went to list 0 and odd ones to list 1, 5,000 each; the other lists have
        // size 0, so their data pointers are not read. Every kind shares one node array because
        // the indices are already global.
        for (int kind = 0; kind < kVisibleListCount; ++kind)
        {
            lists[kind] = IndexList(visible[kind].data(), int32_t(visible[kind].size()), int32_t(visible[kind].size()));
            sources.nodes[kind] = nodes.data();
        }
        // The same function serves as both callbacks, and registration is per renderer type, so it
        // covers every PreparedRenderer.
        RegisterRenderNodePrepareCallbacks(kRendererTilemap, &PrepareNode, &PrepareNode, 0, 0);
    }
};

PreparationInput& GetPreparationInput()
{
    static PreparationInput input;
    return input;
}

// The old workers must be gone before the processor count changes, and the override must be set
// before initialization for the new workers to follow it. An argument of 4 sets 5 processors, one
// more than the workers wanted.
void RestartJobSystem(int workers)
{
    StopJobWorkers();
    CleanupJobSystem();
    SetProcessorCountOverride(workers + 1);
    InitializeJobSystem();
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
    // Counts the heap allocations of a single pass with warm storage, outside the timed loop.
    StartCountingAllocations();
    prepare();
    const uint64_t allocations = StopCountingAllocations();
    state.counters["heap allocations"] = benchmark::Counter(double(allocations));
    // Has to come before Clear, which empties the queue.
    if (queue.GetSize() != kNodes)
        state.SkipWithError("not every visible renderer became a node");
    queue.Clear(true);
    for (auto _ : state)
    {
        prepare();
        benchmark::DoNotOptimize(queue.GetNodes());
        queue.Clear(true);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

// Does not read the argument: the 1 and 4 runs do the same single-threaded work and exist to pair
// with our runs of the same name.
void BM_RenderNodePreparation_Anchor(benchmark::State& state)
{
    PreparationInput& input = GetPreparationInput();
    std::vector<RenderNode> nodes(kNodes);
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
                // The slot index advances only on success, so the produced nodes stay contiguous
                // from 0.
                if (callbacks.prepareStrict(renderer, nodes.data(), produced, 0.0f, allocator, callbacks.userWord0, callbacks.userWord1))
                    ++produced;
            }
        benchmark::DoNotOptimize(nodes.data());
        // The nodes were filled through an allocator on these pages, so they are released before
        // the pages go.
        for (int i = 0; i < produced; ++i)
            ReleaseRenderNode(nodes[size_t(i)]);
        pages.ReleaseAllPages();
        if (produced != kNodes)
            state.SkipWithError("not every visible renderer became a node");
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
// ratio-target: RenderNodePreparation/1/real_time <= 1.15
// ratio-target: RenderNodePreparation/4/real_time <= 0.6
BENCHMARK(BM_RenderNodePreparation_Ours)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
// Real time is needed because the main thread's CPU time would leave out the work done on the job
// workers.
BENCHMARK(BM_RenderNodePreparation_Anchor)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

// The renderer type registry's per-frame update and the renderer's render node fill against plain
// loops doing the same work.
//
// RendererUpdateAll: 10,000 mesh renderers in the renderer scene, in 100 hierarchies of 100
// (a root and 99 children), of which 2,000 children (20 per hierarchy, a different 20 each frame)
// moved; RendererTypeRegistry::UpdateAll on 1 and 4 workers (the argument). The anchor asks the
// transform change dispatch for the same changed transforms on the main thread, computes the same
// world matrices and bounds from their hierarchies, writes them to the scene's bounds and stamp
// arrays and copies the previous matrices of the renderers stamped with the last copied frame.
// The moves themselves are outside the timing in both.
// FillRenderNode: a renderer with 4 material slots (and 249 for the allocation count) and a sheet
// per material, filled and released; the anchor fills the same node fields with the same
// reference counts taken and given back. Neither allocates from the heap once warm.
// MeshRendererPrepare: 10,000 visible mesh renderers (one uploaded mesh, one built material, a
// sheet each) turned into nodes through the mesh renderer type's job prepare callback, against a
// plain loop filling the same node fields (basic fill with the game-object layer, the sheet, the
// LOD mask, the probe fill as it comes out without probes, the material with its shared data, the
// mesh record with both draw functions, both meshes' upload checks) from the same renderers into
// the same node array, sized once. One thread; the release of the nodes is outside the timing in
// both.
#include "JobWorkers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Mesh/LODGroup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformWorldSpace.h"
#include "bench/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <new>
#include <vector>

namespace
{
constexpr int kHierarchies = 100;
constexpr int kPerHierarchy = 100;
constexpr int kMovedPerHierarchy = 20;

struct UpdateScene
{
    Mesh* mesh = nullptr;
    std::vector<Transform*> children[kHierarchies];
    int frame = 0;

    UpdateScene()
    {
        mesh = CreateObject<Mesh>();
        mesh->SetLocalAABB(AABB(Vector3f(0.0f, 0.5f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)));
        for (int h = 0; h < kHierarchies; ++h)
        {
            GameObject* root = CreateGameObject("root", true, "Transform", "MeshRenderer", nullptr);
            root->QueryComponent<MeshRenderer>()->SetSharedMesh(mesh->GetInstanceID());
            root->GetTransformPtr()->SetLocalPosition(Vector3f(float(h), 0.0f, 0.0f));
            for (int c = 1; c < kPerHierarchy; ++c)
            {
                GameObject* child = CreateGameObject("child", true, "Transform", "MeshRenderer", nullptr);
                child->QueryComponent<MeshRenderer>()->SetSharedMesh(mesh->GetInstanceID());
                child->GetTransformPtr()->SetParent(root->GetTransformPtr(), false);
                children[h].push_back(child->GetTransformPtr());
            }
        }
        GetRendererTypeRegistry().AdvanceFrame();
        GetRendererTypeRegistry().UpdateAll(GetRendererScene());
    }

    // The next frame's 2,000 moves.
    void Move()
    {
        ++frame;
        const float offset = float(frame % 13) * 0.1f;
        for (int h = 0; h < kHierarchies; ++h)
            for (int k = 0; k < kMovedPerHierarchy; ++k)
            {
                Transform* child = children[h][size_t((frame * kMovedPerHierarchy + k) % (kPerHierarchy - 1))];
                child->SetLocalPosition(Vector3f(offset, float(k), 1.0f));
            }
    }
};

UpdateScene& GetUpdateScene()
{
    static UpdateScene scene;
    return scene;
}

void BM_RendererUpdateAll_Ours(benchmark::State& state)
{
    RestartJobSystem(int(state.range(0)));
    UpdateScene& scene = GetUpdateScene();
    RendererTypeRegistry& registry = GetRendererTypeRegistry();
    RendererScene& rendererScene = GetRendererScene();
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.Move();
        registry.AdvanceFrame();
        state.ResumeTiming();
        registry.UpdateAll(rendererScene);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kHierarchies * kMovedPerHierarchy);
}

void BM_RendererUpdateAll_Anchor(benchmark::State& state)
{
    UpdateScene& scene = GetUpdateScene();
    RendererTypeRegistry& registry = GetRendererTypeRegistry();
    RendererScene& rendererScene = GetRendererScene();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const TransformChangeSystemHandle system = registry.GetSystemID(kRendererMesh);
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    int32_t lastCopied = 0;
    int64_t copied = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.Move();
        registry.AdvanceFrame();
        const int32_t frame = registry.GetCurrentFrame();
        state.ResumeTiming();
        changed.clear();
        dispatch.GetChangedTransforms(system, changed);
        AABB* bounds = rendererScene.GetBounds();
        int32_t* stamps = rendererScene.GetTransformStamps();
        for (const TransformAccess& access : changed)
        {
            Transform* transform = access.hierarchy->transforms[access.index];
            MeshRenderer* renderer = transform->GetGameObjectPtr()->QueryComponent<MeshRenderer>();
            MeshRenderer::ComputeTransformData(*renderer, access, frame, bounds, stamps);
        }
        // Renderers stamped in the last copied frame that did not move since.
        const SceneNode* nodes = rendererScene.GetNodes();
        for (int i = 0; i < rendererScene.GetNodeCount(); ++i)
            if (nodes[i].renderer != nullptr && nodes[i].renderer->GetTransformUpdateStamp() == lastCopied)
            {
                static_cast<MeshRenderer*>(nodes[i].renderer)->CopyCachedMatrix();
                ++copied;
            }
        lastCopied = frame;
        benchmark::ClobberMemory();
    }
    state.counters["copied per frame"] = benchmark::Counter(double(copied) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * kHierarchies * kMovedPerHierarchy);
}
// ratio-target: RendererUpdateAll/1/real_time <= 1.2
// ratio-target: RendererUpdateAll/4/real_time <= 0.6
BENCHMARK(BM_RendererUpdateAll_Ours)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RendererUpdateAll_Anchor)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---- Render node fill ----

// The null device the meshes upload to and the job callbacks take, made once for the program.
void EnsureDevice()
{
    if (!IsGfxDevice())
        SetGfxDevice(ZELKO_NEW(NullGfxDevice, kMemGfxDevice)());
}

struct FillInput
{
    Material* material = nullptr;
    Mesh* mesh = nullptr;
    MeshRenderer* renderer = nullptr;
    PageAllocator pages{"RendererBench", kMemTempAlloc};

    explicit FillInput(int slots)
    {
        // A shader that builds: a material without one is never marked built and would be built
        // again by every fill, each time from the heap, so the figures would depend on whether an
        // earlier benchmark of the run had made the error shader.
        EnsureDevice();
        material = Material::CreateFromShader(CreateShaderWithPasses("Bench/Render Node Fill", 1), 0);
        mesh = CreateObject<Mesh>();
        renderer = CreateObject<MeshRenderer>();
        // A mesh renderer without a mesh fills no node.
        renderer->SetSharedMesh(mesh->GetInstanceID());
        renderer->SetMaterialCount(slots);
        for (int i = 0; i < slots; ++i)
        {
            renderer->SetMaterial(material, i);
            renderer->GetOrCreatePerMaterialCustomProperties(i);
        }
        renderer->GetOrCreateCustomProperties();
        // Built once, as a rendered material is.
        material->RetainSharedData()->Release();
    }
};

FillInput& GetFillInput(int slots)
{
    static FillInput four(4);
    static FillInput many(249);
    return slots == 4 ? four : many;
}

// Both sides measure the fill of a built material; says why not where it is not.
bool FillReady(benchmark::State& state, FillInput& input)
{
    SharedMaterialData* data = input.material->TryRetainSharedData();
    if (data == nullptr)
    {
        state.SkipWithError("the fill's material is not built");
        return false;
    }
    data->Release();
    return true;
}

// Gives back what a mesh renderer's node holds: its mesh record, then the common references.
void ReleaseMeshNode(RenderNode& node)
{
    if (node.cleanupCallback != nullptr)
        reinterpret_cast<void (*)(RenderNode*, int)>(node.cleanupCallback)(&node, 0);
    node.cleanupCallback = nullptr;
    ReleaseRenderNode(node);
}

// A page for this many fills at a time; the page is replaced (untimed) when it is used up.
constexpr int kFillsPerPage = 1024;

void FreshPage(FillInput& input, PagedLinearAllocator& allocator, int slots)
{
    input.pages.ReleaseAllPages();
    allocator = PagedLinearAllocator(nullptr);
    allocator = PagedLinearAllocator(&input.pages);
    // Per slot: the sheet, its value and layout hashes, and the material entry; per fill the mesh
    // renderer's record of the mesh.
    allocator.NewPage(size_t(kFillsPerPage) * (size_t(slots) * (sizeof(ShaderPropertySheet*) + 2 * sizeof(uint32_t) + sizeof(RenderNodeMaterial)) + 64) + 64);
}

// After a page's worth of fills, a fresh page outside the timing.
void CountFill(benchmark::State& state, FillInput& input, PagedLinearAllocator& allocator, int slots, int& fills)
{
    if (++fills < kFillsPerPage)
        return;
    state.PauseTiming();
    FreshPage(input, allocator, slots);
    fills = 0;
    state.ResumeTiming();
}

void BM_FillRenderNode_Ours(benchmark::State& state)
{
    const int slots = int(state.range(0));
    FillInput& input = GetFillInput(slots);
    if (!FillReady(state, input))
        return;
    PagedLinearAllocator allocator(nullptr);
    FreshPage(input, allocator, slots);
    RenderNode node;
    Renderer::FillParameters parameters;
    parameters.allocator = &allocator;
    // Counted apart from the timing: fills and releases that take nothing from the heap once
    // warm. The first fill of the program registers the renderer's first lookups, so one fill
    // comes first.
    input.renderer->FillRenderNode(&node, parameters);
    ReleaseMeshNode(node);
    StartCountingAllocations();
    for (int i = 0; i < kFillsPerPage; ++i)
    {
        input.renderer->FillRenderNode(&node, parameters);
        ReleaseMeshNode(node);
    }
    const uint64_t allocations = StopCountingAllocations();
    state.counters["heap allocations"] = benchmark::Counter(double(allocations));
    if (allocations != 0)
        state.SkipWithError("the fill allocated from the heap");
    FreshPage(input, allocator, slots);
    int fills = 0;
    for (auto _ : state)
    {
        input.renderer->FillRenderNode(&node, parameters);
        benchmark::DoNotOptimize(node.materials);
        ReleaseMeshNode(node);
        CountFill(state, input, allocator, slots, fills);
    }
    if (node.materialCount != 0 || node.customPropertyCount != 0)
        state.SkipWithError("the node kept references");
}

void BM_FillRenderNode_Anchor(benchmark::State& state)
{
    const int slots = int(state.range(0));
    FillInput& input = GetFillInput(slots);
    if (!FillReady(state, input))
        return;
    PagedLinearAllocator allocator(nullptr);
    FreshPage(input, allocator, slots);
    const Renderer& renderer = *input.renderer;
    RenderNode node;
    int fills = 0;
    for (auto _ : state)
    {
        node = RenderNode();
        node.worldMatrix = renderer.GetCachedWorldMatrix();
        node.previousWorldMatrix = renderer.GetPreviousWorldMatrix();
        node.worldAABB = renderer.GetCachedWorldAABB();
        node.lightmapTilingOffset = renderer.GetLightmapTilingOffset();
        node.rendererFlags = renderer.GetRendererFlags();
        node.sortKey = renderer.GetSortKey();
        node.sortingGroupWord = uint32_t(renderer.GetSortingData());
        node.renderingLayerMask = renderer.GetRenderingLayerMask();
        node.firstSubMesh = renderer.GetFirstSubMesh();
        node.subMeshCount = renderer.GetSubMeshCount();
        node.staticBatch = renderer.GetSubMeshCount() != 0 ? 1 : 0;
        node.lightmapIndex = renderer.GetLightmapIndex();
        node.lightmapIndexDynamic = renderer.GetLightmapIndexDynamic();
        node.rendererType = uint8_t(renderer.GetRendererType());
        node.instanceID = renderer.GetInstanceID();
        node.probeAnchorID = renderer.GetProbeAnchor();
        const int count = renderer.GetMaterialCount();
        node.customPropertyList = static_cast<ShaderPropertySheet**>(allocator.Allocate(sizeof(ShaderPropertySheet*) * size_t(count)));
        node.customPropertyHashes = static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * 2 * size_t(count)));
        node.customPropertyCount = count;
        node.materials = static_cast<RenderNodeMaterial*>(allocator.Allocate(sizeof(RenderNodeMaterial) * size_t(count)));
        node.materialCount = count;
        for (int i = 0; i < count; ++i)
        {
            ShaderPropertySheet* sheet = renderer.GetPerMaterialCustomProperties(i);
            sheet->AddRef();
            node.customPropertyList[i] = sheet;
            node.customPropertyHashes[2 * i] = sheet->GetValueHash() << 1;
            node.customPropertyHashes[2 * i + 1] = sheet->GetLayoutHash();
            Material* material = renderer.GetMaterial(i);
            node.materials[i] = RenderNodeMaterial{material->RetainSharedData(), material->GetCustomRenderQueue()};
        }
        MeshRenderingData* data = new (allocator.Allocate(sizeof(MeshRenderingData))) MeshRenderingData();
        MeshRenderingData::Init(*data, *input.mesh, nullptr, node.instanceID, nullptr, nullptr);
        node.customData = data;
        node.meshHandle = input.mesh->GetMeshHandle();
        benchmark::DoNotOptimize(node.materials);
        data->Release();
        ReleaseRenderNode(node);
        CountFill(state, input, allocator, slots, fills);
    }
}
// ratio-target: FillRenderNode/4/real_time <= 1.5
BENCHMARK(BM_FillRenderNode_Ours)->Arg(4)->Arg(249)->UseRealTime()->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FillRenderNode_Anchor)->Arg(4)->Arg(249)->UseRealTime()->Unit(benchmark::kNanosecond);

// ---- Mesh renderer node preparation ----

constexpr int kPreparedRenderers = 10000;

// 10,000 visible mesh renderers sharing one uploaded mesh and one built material, each with its
// own custom property sheet, and a node array sized once for all of them.
struct PrepareInput
{
    Mesh* mesh = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
    std::vector<MeshRenderer*> renderers;
    dynamic_array<RenderNode> nodes{kMemTempAlloc};
    PageAllocator pages{"RendererBench", kMemTempAlloc};

    PrepareInput()
    {
        // A device, so the mesh uploads and the job callback takes it.
        EnsureDevice();
        mesh = CreateObject<Mesh>();
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh->ResizeVertices(3, 1u << kShaderChannelVertex);
        StrideIterator<Vector3f> at = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
        for (int v = 0; v < 3; ++v)
            at[v] = positions[v];
        const uint32_t triangle[] = {0, 1, 2};
        mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0, 0);
        mesh->RecalculateBounds();
        mesh->UploadToDevice();
        // A shader that builds, so the material is ready for the job callback.
        shader = CreateShaderWithPasses("Bench/Mesh Renderer", 1);
        material = Material::CreateFromShader(shader, 0);
        material->RetainSharedData()->Release();
        for (int i = 0; i < kPreparedRenderers; ++i)
        {
            GameObject* object = CreateGameObject("shown", true, "Transform", "MeshRenderer", nullptr);
            MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
            renderer->SetSharedMesh(mesh->GetInstanceID());
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material, 0);
            renderer->GetOrCreateCustomProperties();
            renderers.push_back(renderer);
        }
        nodes.resize_initialized(kPreparedRenderers, RenderNode());
    }
};

PrepareInput& GetPrepareInput()
{
    static PrepareInput input;
    return input;
}

// Nodes and pages back (outside the timing).
void ReleasePreparedNodes(PrepareInput& input, PagedLinearAllocator& allocator, int count)
{
    for (int i = 0; i < count; ++i)
        ReleaseMeshNode(input.nodes[size_t(i)]);
    input.pages.ReleaseAllPages();
    allocator = PagedLinearAllocator(nullptr);
    allocator = PagedLinearAllocator(&input.pages);
}

void BM_MeshRendererPrepare_Ours(benchmark::State& state)
{
    PrepareInput& input = GetPrepareInput();
    const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(kRendererMesh);
    PagedLinearAllocator allocator(&input.pages);
    int written = 0;
    for (auto _ : state)
    {
        written = 0;
        RenderNode* nodes = input.nodes.data();
        for (MeshRenderer* renderer : input.renderers)
            if (callbacks.prepareStrict(*renderer, nodes, written, 0.0f, allocator, callbacks.userWord0, callbacks.userWord1))
                ++written;
        benchmark::DoNotOptimize(nodes);
        state.PauseTiming();
        ReleasePreparedNodes(input, allocator, written);
        state.ResumeTiming();
    }
    if (written != kPreparedRenderers)
        state.SkipWithError("the job callback skipped renderers");
    state.SetItemsProcessed(state.iterations() * kPreparedRenderers);
}

void BM_MeshRendererPrepare_Anchor(benchmark::State& state)
{
    PrepareInput& input = GetPrepareInput();
    PagedLinearAllocator allocator(&input.pages);
    for (auto _ : state)
    {
        RenderNode* nodes = input.nodes.data();
        int written = 0;
        for (MeshRenderer* renderer : input.renderers)
        {
            Mesh* mesh = renderer->GetCachedMesh();
            if (mesh == nullptr || (mesh->GetChangeFlags() & (Mesh::kVertexDataChanged | Mesh::kIndexDataChanged)) != 0)
                continue;
            Mesh* additional = renderer->GetSubMeshCount() == 0 ? renderer->GetCachedAdditionalVertexStreams() : nullptr;
            if (additional != nullptr && (additional->GetChangeFlags() & (Mesh::kVertexDataChanged | Mesh::kIndexDataChanged)) != 0)
                continue;
            RenderNode& node = nodes[written++];
            node = RenderNode();
            node.worldMatrix = renderer->GetCachedWorldMatrix();
            node.previousWorldMatrix = renderer->GetPreviousWorldMatrix();
            node.worldAABB = renderer->GetCachedWorldAABB();
            node.localAABB = renderer->GetCachedLocalAABB();
            node.lightmapTilingOffset = renderer->GetLightmapTilingOffset();
            node.rendererFlags = renderer->GetRendererFlags();
            node.sortKey = renderer->GetSortKey();
            node.sortingGroupWord = uint32_t(renderer->GetSortingData());
            node.renderingLayerMask = renderer->GetRenderingLayerMask();
            node.firstSubMesh = renderer->GetFirstSubMesh();
            node.subMeshCount = renderer->GetSubMeshCount();
            node.staticBatch = renderer->GetSubMeshCount() != 0 ? 1 : 0;
            node.lightmapIndex = renderer->GetLightmapIndex();
            node.lightmapIndexDynamic = renderer->GetLightmapIndexDynamic();
            node.rendererType = uint8_t(renderer->GetRendererType());
            node.transformType = uint8_t(renderer->GetTransformScaleKind() & 4u);
            node.layer = renderer->GetLayer();
            node.renderer = renderer;
            node.lodMask = renderer->GetLODGroup() != nullptr ? renderer->GetLODGroup()->GetRendererLODMask(*renderer) : 0;
            node.instanceID = renderer->GetInstanceID();
            // The probe fill without probes in the scene: no anchor probe, the world box to choose
            // reflection probes by, no proxy volume, and no light-probe cell.
            node.probeAnchorID = renderer->GetProbeAnchor();
            node.anchorReflectionProbe = -1;
            node.anchorReflectionProbeImportance = -1;
            node.probeSamplingBounds = renderer->GetCachedWorldAABB();
            node.proxyVolumeIndex = -1;
            node.usesLightProbes = 0;
            node.lightProbeCell = -1;
            ShaderPropertySheet* sheet = renderer->GetCustomProperties();
            sheet->AddRef();
            node.customProperties = sheet;
            node.customPropertyCount = 1;
            node.customPropertiesHash = sheet->GetValueHash() << 1;
            node.customPropertiesLayoutHash = sheet->GetLayoutHash();
            node.materials = static_cast<RenderNodeMaterial*>(allocator.Allocate(sizeof(RenderNodeMaterial)));
            node.materialCount = 1;
            Material* material = renderer->GetMaterial(0);
            node.materials[0] = RenderNodeMaterial{material->TryRetainSharedData(), material->GetCustomRenderQueue()};
            MeshRenderingData* data = new (allocator.Allocate(sizeof(MeshRenderingData))) MeshRenderingData();
            MeshRenderingData::Init(*data, *mesh, additional, node.instanceID, nullptr, nullptr);
            node.customData = data;
            node.meshHandle = mesh->GetMeshHandle();
            node.singleDrawCallback = reinterpret_cast<void*>(&DrawMeshRenderNode);
            node.batchDrawCallback = reinterpret_cast<void*>(&DrawMeshNodesBatched);
            node.cleanupCallback = reinterpret_cast<void*>(&CleanupMeshRenderNode);
            node.typeFlags[0] = MeshRenderer::kNodeNotFlagged | MeshRenderer::kNodeNotStaticBatched;
        }
        benchmark::DoNotOptimize(nodes);
        state.PauseTiming();
        ReleasePreparedNodes(input, allocator, written);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPreparedRenderers);
}
// ratio-target: MeshRendererPrepare/real_time <= 1.3
BENCHMARK(BM_MeshRendererPrepare_Ours)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshRendererPrepare_Anchor)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

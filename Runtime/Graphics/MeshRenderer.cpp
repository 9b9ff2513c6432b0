#include <algorithm>
#include <atomic>
#include <new>
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformWorldSpace.h"

RTTI MeshRenderer::s_TypeRecord;

namespace
{
// Mesh renderers counted in through RegisterProbeAnchor; main thread only.
int s_RegisteredMeshRenderers = 0;

// A node's record takes this much of the frame allocator; a page that cannot hold it is replaced
// by a fresh one of the default size.
constexpr size_t kMeshRenderingDataBytes = 56;
static_assert(sizeof(MeshRenderingData) <= kMeshRenderingDataBytes, "the node record outgrew its reservation");

// The mesh the reference names, loading it when needed; null for none or another type.
Mesh* ResolveMesh(const PPtr<Mesh>& reference)
{
    Object* object = reference.GetInstanceID() != 0 ? Object::IDToPointer(reference.GetInstanceID()) : nullptr;
    return object != nullptr && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
}

bool NeedsUpload(const Mesh* mesh)
{
    return mesh != nullptr && (mesh->GetChangeFlags() & (Mesh::kVertexDataChanged | Mesh::kIndexDataChanged)) != 0;
}

// ---- Transform update ----

// The mesh renderer type's job data: the shared header and the statically batched renderers the
// jobs leave to the main thread (their rendering transform lies in another hierarchy, which may
// have to be made), appended through an atomic counter.
struct MeshRendererJobData
{
    RendererJobDataHeader header;
    std::atomic<int> deferredCount{0};
    int deferredCapacity = 0;
    MeshRenderer** deferred = nullptr;
};

MeshRendererJobData* CreateMeshRendererData(RendererScene& scene, int capacity)
{
    MeshRendererJobData* data = ZELKO_NEW(MeshRendererJobData, kMemTempJobAlloc)();
    InitializeRendererJobDataHeader(data->header, scene);
    data->deferredCapacity = capacity;
    if (capacity > 0)
        data->deferred = static_cast<MeshRenderer**>(ZELKO_MALLOC(kMemTempJobAlloc, sizeof(MeshRenderer*) * size_t(capacity)));
    return data;
}

RendererJobDataHeader* CreateMeshRendererBatchData(RendererScene& scene, int)
{
    // At most one deferral per mesh renderer in the scene (each counted in while it is).
    return &CreateMeshRendererData(scene, MeshRenderer::GetRegisteredCount())->header;
}

RendererJobDataHeader* CreateMeshRendererSingleData(RendererScene& scene, Renderer&, int)
{
    return &CreateMeshRendererData(scene, 1)->header;
}

void FinishMeshRendererData(RendererJobDataHeader* header, int)
{
    MeshRendererJobData* data = reinterpret_cast<MeshRendererJobData*>(header);
    const int deferred = std::min(data->deferredCount.load(std::memory_order_acquire), data->deferredCapacity);
    for (int i = 0; i < deferred; ++i)
        if (Transform* transform = data->deferred[i]->GetTransform())
            MeshRenderer::ComputeTransformData(*data->deferred[i], transform->GetTransformAccess(), header->frame, header->sceneBounds,
                                               header->sceneStamps);
    if (data->deferred != nullptr)
        ZELKO_FREE(kMemTempJobAlloc, data->deferred);
    ZELKO_DELETE(data, kMemTempJobAlloc);
}

// A changed transform's renderer is found through a chain of objects (the transform, its game
// object, the game object's component list, the renderer), each load waiting for the one before,
// and each link is a cache miss when the objects are cold or were last touched on another core.
// Taken a renderer at a time, the misses of the chain run end to end. So the job walks the chain
// ahead of the renderer it updates, one link further for every kChainLinkAhead renderers closer
// (the transform eight ahead, down to the renderer's own lines two ahead), and the misses of
// several renderers are in flight together.
constexpr int kChainLinkAhead = 2;

Transform* ChangedTransform(const TransformAccess& access)
{
    return access.hierarchy->transforms[access.index];
}

// Tuned on bench/RendererBench.cpp (RendererUpdateAll).
void PrefetchRendererChain(const TransformAccess* accesses, int i, int count)
{
    if (i + 4 * kChainLinkAhead < count)
    {
        const TransformAccess& access = accesses[i + 4 * kChainLinkAhead];
        __builtin_prefetch(ChangedTransform(access));
        __builtin_prefetch(&access.hierarchy->nodeTRS[access.index]);
    }
    if (i + 3 * kChainLinkAhead < count)
        if (const Transform* transform = ChangedTransform(accesses[i + 3 * kChainLinkAhead]))
            __builtin_prefetch(transform->GetGameObjectPtr());
    if (i + 2 * kChainLinkAhead < count)
        if (const Transform* transform = ChangedTransform(accesses[i + 2 * kChainLinkAhead]))
            if (const GameObject* gameObject = transform->GetGameObjectPtr())
                __builtin_prefetch(gameObject->GetComponentContainer().data());
    if (i + kChainLinkAhead < count)
        if (const Transform* transform = ChangedTransform(accesses[i + kChainLinkAhead]))
            if (const GameObject* gameObject = transform->GetGameObjectPtr())
                if (const MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>())
                    renderer->PrefetchTransformData();
}

void MeshRendererTransformJob(RendererJobDataHeader* header, int, const TransformAccess* accesses, const uint64_t* masks, int count)
{
    MeshRendererJobData* data = reinterpret_cast<MeshRendererJobData*>(header);
    for (int i = 0; i < count; ++i)
    {
        PrefetchRendererChain(accesses, i, count);
        if ((masks[i] & header->systemBit) == 0)
            continue;
        Transform* transform = ChangedTransform(accesses[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        MeshRenderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<MeshRenderer>() : nullptr;
        if (renderer == nullptr)
            continue;
        if (renderer->IsStaticBatched())
        {
            const int slot = data->deferredCount.fetch_add(1, std::memory_order_relaxed);
            if (slot < data->deferredCapacity)
                data->deferred[slot] = renderer;
            continue;
        }
        MeshRenderer::ComputeTransformData(*renderer, accesses[i], header->frame, header->sceneBounds, header->sceneStamps);
    }
}

// ---- Prepare callbacks ----

bool PrepareOnMainThread(BaseRenderer& renderer, RenderNode* nodes, int nodeIndex, float lodFade, PagedLinearAllocator& allocator,
                         uintptr_t, uintptr_t)
{
    return static_cast<MeshRenderer&>(renderer).PrepareRenderNode(nodes, nodeIndex, lodFade, allocator, true);
}

bool PrepareInJob(BaseRenderer& renderer, RenderNode* nodes, int nodeIndex, float lodFade, PagedLinearAllocator& allocator, uintptr_t,
                  uintptr_t)
{
    return static_cast<MeshRenderer&>(renderer).PrepareRenderNode(nodes, nodeIndex, lodFade, allocator, false);
}

// The preparation jobs' callback: the block takes the nodes' references on the meshes' records and
// the materials' shared data for each run of mesh nodes at once (TakeMeshNodeRunReferences); the
// meshes and materials keep them alive meanwhile, as the preparation leaves the scene unchanged.
// The cubes of a scene share a few materials: a reference a node on each, taken from every
// preparation job, passed the materials' cache lines between the cores for every node.
bool PrepareBorrowingInJob(BaseRenderer& renderer, RenderNode* nodes, int nodeIndex, float lodFade, PagedLinearAllocator& allocator,
                           uintptr_t, uintptr_t)
{
    return static_cast<MeshRenderer&>(renderer).PrepareRenderNode(nodes, nodeIndex, lodFade, allocator, false, true);
}

void TakeMeshNodeRunReferences(RenderNode* nodes, int begin, int end)
{
    TakeMeshRenderNodeReferences(nodes, begin, end);
    TakeRenderNodeMaterialReferences(nodes, begin, end);
}

// ---- Messages from the meshes ----

void OnMeshBoundsOrGeometryChanged(Object* receiver, int32_t, MessageData*)
{
    static_cast<MeshRenderer*>(receiver)->UpdateLocalAABB();
}

void OnMeshDestroyed(Object* receiver, int32_t, MessageData*)
{
    static_cast<MeshRenderer*>(receiver)->ClearCachedMeshes();
}
}

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererMesh, label, mode), m_MeshNode(this), m_AdditionalStreamsNode(this)
{
}

MeshRenderer::~MeshRenderer()
{
    m_MeshNode.RemoveFromList();
    m_AdditionalStreamsNode.RemoveFromList();
}

void MeshRenderer::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::CleanupBeforeDestroy()
{
    m_MeshNode.RemoveFromList();
    m_AdditionalStreamsNode.RemoveFromList();
    Super::CleanupBeforeDestroy();
}

void MeshRenderer::RegisterProbeAnchor()
{
    Super::RegisterProbeAnchor();
    // The renderer base registers again when a load moved the anchor: counted once.
    if (!m_CountedRegistered)
        ++s_RegisteredMeshRenderers;
    m_CountedRegistered = true;
}

void MeshRenderer::UnregisterProbeAnchor()
{
    Super::UnregisterProbeAnchor();
    if (m_CountedRegistered)
        --s_RegisteredMeshRenderers;
    m_CountedRegistered = false;
}

int MeshRenderer::GetRegisteredCount()
{
    return s_RegisteredMeshRenderers;
}

void MeshRenderer::SetSharedMesh(InstanceID mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

void MeshRenderer::SetAdditionalVertexStreams(InstanceID mesh)
{
    m_AdditionalVertexStreams = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = ResolveMesh(m_Mesh);
    if (mesh != GetCachedMesh())
    {
        // A static batch range names sub-meshes of the mesh it was made for.
        if (GetCachedMesh() != nullptr)
            ClearStaticBatchInfo();
        m_CachedMesh = mesh;
        m_MeshNode.RemoveFromList();
        if (mesh != nullptr)
            mesh->AddUser(m_MeshNode);
    }
    Mesh* additional = ResolveMesh(m_AdditionalVertexStreams);
    if (additional != GetCachedAdditionalVertexStreams())
    {
        m_CachedAdditionalVertexStreams = additional;
        m_AdditionalStreamsNode.RemoveFromList();
        if (additional != nullptr)
            additional->AddUser(m_AdditionalStreamsNode);
    }
    UpdateLocalAABB();
}

void MeshRenderer::ClearCachedMeshes()
{
    // The mesh empties its user list after this message, which unlinks the nodes.
    m_CachedMesh = nullptr;
    m_CachedAdditionalVertexStreams = nullptr;
    UpdateLocalAABB();
}

void MeshRenderer::UpdateLocalAABB()
{
    const Mesh* mesh = GetCachedMesh();
    if (mesh == nullptr)
        m_LocalAABB = AABB::zero;
    else if (m_SubMeshCount == 0)
        m_LocalAABB = mesh->GetLocalAABB();
    else
    {
        // Only sub-meshes the mesh has: a stored range may outlive an edit that removed some.
        const size_t count = mesh->GetSubMeshCount();
        const size_t first = m_FirstSubMesh;
        const size_t last = std::min<size_t>(first + m_SubMeshCount, count);
        MinMaxAABB bounds;
        for (size_t i = first; i < last; ++i)
        {
            const AABB& box = mesh->GetSubMesh(i).localAABB;
            bounds.Encapsulate(box.GetMin());
            bounds.Encapsulate(box.GetMax());
        }
        m_LocalAABB = first < last ? AABB(bounds) : AABB::zero;
    }
    MarkTransformDirty();
}

InstanceID MeshRenderer::GetStaticBatchMeshID() const
{
    const Mesh* mesh = GetCachedMesh();
    return mesh != nullptr && m_SubMeshCount != 0 ? mesh->GetInstanceID() : 0;
}

// Inline: only this file calls it, and the node preparation of every visible mesh renderer of every
// camera goes through it.
inline bool MeshRenderer::FillMeshFields(RenderNode& node, const Mesh& mesh, const Mesh* additional, PagedLinearAllocator& allocator,
                                         bool borrowRecords) const
{
    void* memory = allocator.Allocate(kMeshRenderingDataBytes);
    if (memory == nullptr)
    {
        allocator.NewPage(PagedLinearAllocator::kDefaultPageSize);
        memory = allocator.Allocate(kMeshRenderingDataBytes);
    }
    if (memory == nullptr)
        return false;
    MeshRenderingData* data = new (memory) MeshRenderingData();
    if (borrowRecords)
        MeshRenderingData::Borrow(*data, mesh, additional, GetInstanceID(), nullptr, nullptr);
    else
        MeshRenderingData::Init(*data, mesh, additional, GetInstanceID(), nullptr, nullptr);
    node.meshHandle = mesh.GetMeshHandle();
    SetMeshRenderNodeData(node, data);
    node.singleDrawCallback = reinterpret_cast<void*>(&DrawMeshRenderNode);
    // Batches of mesh nodes go to the device's batching: instanced, static runs, dynamic batches.
    node.batchDrawCallback = reinterpret_cast<void*>(&DrawMeshNodesBatched);
    node.cleanupCallback = reinterpret_cast<void*>(&CleanupMeshRenderNode);
    return true;
}

int MeshRenderer::FillRenderNode(RenderNode* nodes, const FillParameters& parameters)
{
    Mesh* mesh = GetCachedMesh();
    if (mesh == nullptr || parameters.allocator == nullptr)
        return -1;
    if (NeedsUpload(mesh))
        mesh->UploadToDevice();
    const int index = Renderer::FillRenderNode(nodes, parameters);
    if (index < 0)
        return index;
    const Mesh* additional = m_SubMeshCount == 0 ? GetCachedAdditionalVertexStreams() : nullptr;
    if (!FillMeshFields(nodes[index], *mesh, additional, *parameters.allocator, false))
    {
        ReleaseRenderNode(nodes[index]);
        return -1;
    }
    return index;
}

bool MeshRenderer::PrepareRenderNode(RenderNode* nodes, int nodeIndex, float lodFade, PagedLinearAllocator& allocator, bool onMainThread,
                                     bool borrowRecords)
{
    Mesh* mesh = GetCachedMesh();
    if (mesh == nullptr)
        return false;
    // A statically batched node draws without additional streams.
    Mesh* additional = m_SubMeshCount == 0 ? GetCachedAdditionalVertexStreams() : nullptr;
    if (NeedsUpload(mesh) || NeedsUpload(additional))
    {
        // Uploading touches the device and the mesh: the main thread's work.
        if (!onMainThread)
            return false;
        if (NeedsUpload(mesh))
            mesh->UploadToDevice();
        if (additional != nullptr && NeedsUpload(additional))
            additional->UploadToDevice();
    }
    RenderNode& node = nodes[nodeIndex];
    if (!FillRenderNodeFields(node, lodFade, &allocator, nullptr, !onMainThread, borrowRecords))
        return false;
    if (!FillMeshFields(node, *mesh, additional, allocator, borrowRecords))
    {
        // Borrowed material entries hold nothing to give back.
        if (borrowRecords)
            node.materialCount = 0;
        ReleaseRenderNode(node);
        return false;
    }
    node.typeFlags[0] = (m_NodeFlag == 0 ? kNodeNotFlagged : 0u) | (m_SubMeshCount == 0 ? kNodeNotStaticBatched : 0u);
    return true;
}

void MeshRenderer::ComputeTransformData(MeshRenderer& renderer, const TransformAccess& access, int32_t frame, AABB* sceneBounds,
                                        int32_t* sceneStamps)
{
    TransformAccess rendering = access;
    if (renderer.IsStaticBatched())
    {
        // Main thread only (the job defers these): the batch root, or the identity transform.
        Transform* transform = renderer.GetTransformForRendering();
        if (transform == nullptr)
            return;
        rendering = transform->GetTransformAccess();
    }
    Matrix4x4f world;
    CalculateLocalToWorldMatrix(*rendering.hierarchy, int32_t(rendering.index), world);
    // The local bounds are kept current by UpdateLocalAABB.
    const AABB local = renderer.m_LocalAABB;
    AABB worldBounds;
    TransformAABB(local, world, worldBounds);
    renderer.WriteTransformData(frame, world, worldBounds, local,
                                TransformHierarchy::GetCombinedScaleKind(*rendering.hierarchy, rendering.index));
    if (renderer.IsInScene())
    {
        if (sceneBounds != nullptr)
            sceneBounds[renderer.GetSceneHandle()] = worldBounds;
        if (sceneStamps != nullptr)
            sceneStamps[renderer.GetSceneHandle()] = frame;
    }
}

void MeshRenderer::InitializeClass()
{
    MessageDispatchTable& messages = GetMessageDispatchTable();
    messages.AddHandler(*GetTypeStatic(), kDidModifyMeshBounds, &OnMeshBoundsOrGeometryChanged, kDidModifyMeshBounds.parameterType);
    messages.AddHandler(*GetTypeStatic(), kDidModifyMeshDelete, &OnMeshDestroyed, kDidModifyMeshDelete.parameterType);
    messages.AddHandler(*GetTypeStatic(), kDidModifyMesh, &OnMeshBoundsOrGeometryChanged, kDidModifyMesh.parameterType);
    RegisterRenderNodePrepareCallbacks(kRendererMesh, &PrepareOnMainThread, &PrepareInJob, 0, 0);
    SetRenderNodePrepareBorrowing(kRendererMesh, &PrepareBorrowingInJob, &TakeMeshNodeRunReferences);
    RegisterRenderNodeRunCleanup(&CleanupMeshRenderNode, &CleanupMeshRenderNodes);
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
        registry->Register(kRendererMesh, 0, &MeshRendererTransformJob, &CreateMeshRendererBatchData, &CreateMeshRendererSingleData,
                           &FinishMeshRendererData);
}

void MeshRenderer::CleanupClass()
{
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
        registry->Unregister(kRendererMesh);
    UnregisterRenderNodePrepareCallbacks(kRendererMesh);
    RegisterRenderNodeRunCleanup(&CleanupMeshRenderNode, nullptr);
}

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(MeshRenderer)

void MeshRenderer::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &MeshRenderer::InitializeClass;
    callbacks.cleanup = &MeshRenderer::CleanupClass;
    RegisterObjectClassOf<MeshRenderer>("MeshRenderer", "", "Core", 23, kClassFlagSealed, callbacks);
}

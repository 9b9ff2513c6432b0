/*
 * Turns a mesh, material and matrix into a pooled renderer, queues it on a camera's list, and
 * later fills a render node from it. Queueing stores instance IDs and a world box; preparation
 * looks the IDs up again, uploads changed mesh data and attaches the draw and cleanup callbacks.
 * Both halves depend on the pool's start-up, which also registers the preparation callbacks for
 * this renderer type.
 */
#include "Runtime/Camera/MeshIntermediateRenderer.h"
#include <new>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Memory/MemoryPool.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// The engine's default pool bubble.
constexpr int kMeshIntermediateRendererBubbleSize = 65536;

MemoryPool* s_Pool = nullptr;

bool PrepareMeshIntermediateNode(BaseRenderer& renderer, RenderNode* nodes, int index, float lodFade, PagedLinearAllocator& allocator, uintptr_t,
                                 uintptr_t)
{
    // The cast is unchecked: this callback is registered for kRendererIntermediate, so a renderer
    // of that type prepared through it must be a MeshIntermediateRenderer.
    return static_cast<const MeshIntermediateRenderer&>(renderer).PrepareRenderNode(nodes, index, lodFade, allocator);
}

// Jobs leave the node to the main thread: a mesh may need its upload first.
bool PrepareMeshIntermediateNodeInJob(BaseRenderer&, RenderNode*, int, float, PagedLinearAllocator&, uintptr_t, uintptr_t)
{
    return false;
}

void CreatePoolCallback(void*)
{
    CreateMeshIntermediateRendererPool();
}

void DestroyPoolCallback(void*)
{
    DestroyMeshIntermediateRendererPool();
}

// Declared before the registration that takes it, because statics in one file are initialised in
// declaration order.
InitCleanupRegistry::Node s_PoolNode;
RegisterInitCleanup s_PoolRegistration(s_PoolNode, &CreatePoolCallback, &DestroyPoolCallback, 0);
} // namespace

void CreateMeshIntermediateRendererPool()
{
    // A repeated call keeps the live pool and does not register the callbacks again.
    if (s_Pool != nullptr)
        return;
    // Block size is rounded up to a multiple of 16 to match the alignment passed last: 200 bytes
    // would become 208, and 208 would stay 208.
    s_Pool = new MemoryPool(kMemPoolAlloc, false, "MeshIntermediateRenderer", int((sizeof(MeshIntermediateRenderer) + 15) & ~size_t(15)),
                            kMeshIntermediateRendererBubbleSize, 16);
    RegisterRenderNodePrepareCallbacks(kRendererIntermediate, &PrepareMeshIntermediateNode, &PrepareMeshIntermediateNodeInJob, 0, 0);
}

void DestroyMeshIntermediateRendererPool()
{
    // Queued renderers go back to the pool before it goes.
    IntermediateRendererManager::ClearAllIntermediateRenderers();
    UnregisterRenderNodePrepareCallbacks(kRendererIntermediate);
    delete s_Pool;
    // Null makes Create refuse new renderers, and lets a later start-up build a fresh pool.
    s_Pool = nullptr;
}

MemoryPool* GetMeshIntermediateRendererPool()
{
    return s_Pool;
}

void MeshIntermediateRenderer::operator delete(void* block)
{
    if (block != nullptr && s_Pool != nullptr)
        s_Pool->Deallocate(block);
}

MeshIntermediateRenderer* MeshIntermediateRenderer::Create(const Matrix4x4f& matrix, Mesh* mesh, Material* material, int layer)
{
    if (mesh == nullptr || s_Pool == nullptr)
        return nullptr;
    void* block = s_Pool->Allocate(sizeof(MeshIntermediateRenderer));
    if (block == nullptr)
        return nullptr;
    // Constructed in place in the pool's block; deleting the object runs its destructor, then the
    // class's operator delete, which returns this block.
    MeshIntermediateRenderer* renderer = ::new (block) MeshIntermediateRenderer();
    // IDs are kept instead of pointers, so an object destroyed between queueing and preparation is
    // found missing at lookup. A null material is allowed and stored as 0.
    renderer->m_Mesh = mesh->GetInstanceID();
    renderer->m_Material = material != nullptr ? material->GetInstanceID() : 0;
    renderer->m_Layer = layer;
    AABB world;
    TransformAABB(mesh->GetLocalAABB(), matrix, world);
    renderer->WriteTransformData(-1, matrix, world, mesh->GetLocalAABB(), ComputeTransformType(matrix));
    return renderer;
}

SharedMaterialData* MeshIntermediateRenderer::RetainMaterialData(int index, bool onlyIfReady, int32_t& renderQueue) const
{
    Material* material = index == 0 ? dynamic_pptr_cast<Material>(Object::IDToPointer(m_Material)) : nullptr;
    if (material == nullptr)
        return nullptr;
    // Written before the retain, whatever that returns; when no material is found the caller's
    // value stays untouched.
    renderQueue = material->GetCustomRenderQueue();
    return onlyIfReady ? material->TryRetainSharedData() : material->RetainSharedData();
}

bool MeshIntermediateRenderer::PrepareRenderNode(RenderNode* nodes, int index, float lodFade, PagedLinearAllocator& allocator) const
{
    Mesh* mesh = dynamic_pptr_cast<Mesh>(Object::IDToPointer(m_Mesh));
    if (mesh == nullptr)
        return false;
    // Either change flag triggers the upload, which has to come before the buffers and mesh handle
    // are read below.
    if ((mesh->GetChangeFlags() & (Mesh::kVertexDataChanged | Mesh::kIndexDataChanged)) != 0)
        mesh->UploadToDevice();
    RenderNode& node = nodes[index];
    // Construction overwrites the slot without destroying what was there, so the slot must not
    // still own anything.
    new (&node) RenderNode();
    FillRenderNodeBasics(node, lodFade);
    FillRenderNodeMaterials(allocator, node);
    void* memory = allocator.Allocate(sizeof(MeshRenderingData));
    if (memory == nullptr)
    {
        // The current page could not hold the data, so one new page is tried; a second null is
        // treated as failure.
        allocator.NewPage(PagedLinearAllocator::kDefaultPageSize);
        memory = allocator.Allocate(sizeof(MeshRenderingData));
    }
    if (memory == nullptr)
    {
        // The materials were already filled in, so the node has to be released before reporting
        // failure.
        ReleaseRenderNode(node);
        return false;
    }
    MeshRenderingData* data = new (memory) MeshRenderingData();
    MeshRenderingData::Init(*data, *mesh, nullptr, 0, nullptr, nullptr);
    node.meshHandle = mesh->GetMeshHandle();
    SetMeshRenderNodeData(node, data);
    node.singleDrawCallback = reinterpret_cast<void*>(&DrawMeshRenderNode);
    node.cleanupCallback = reinterpret_cast<void*>(&CleanupMeshRenderNode);
    return true;
}

bool QueueMeshIntermediateRenderer(int32_t cameraInstanceID, const Matrix4x4f& matrix, Mesh* mesh, Material* material, int layer)
{
    // Made before the camera's list is touched, so a failure leaves the list unchanged.
    MeshIntermediateRenderer* renderer = MeshIntermediateRenderer::Create(matrix, mesh, material, layer);
    if (renderer == nullptr)
        return false;
    IntermediateRenderers& list = IntermediateRendererManager::GetIntermediateRenderers(cameraInstanceID);
    SceneNode& node = list.AddNode();
    node.renderer = renderer;
    node.layer = layer;
    // Culling reads the box at the same index as the node, so this must follow AddNode with no
    // other node added in between.
    list.bounds.back() = renderer->GetCachedWorldAABB();
    return true;
}

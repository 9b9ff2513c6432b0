/*
 * Turns a particle renderer's frame data into render nodes, and those nodes into device draws.
 * FillRenderNode and PrepareRenderNode put a copy of the draw data on a node and choose its
 * callbacks from a table by mask interaction and geometry kind. Single and batch callbacks meet in
 * DrawItems, which gathers vertex and index ranges and submits them to the dynamic vertex buffer,
 * trails before particles. Instanced meshes bypass that gathering and draw straight from the
 * instance buffer. The draws take their geometry from the copy on the node, so it must be attached
 * before a callback runs.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleRenderNodes.h"
#include <new>
#include "Runtime/2D/Common/SpriteDrawing.h"
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/SubMesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
// Four vertices a quad make 65,536 vertices a piece, which is exactly what a 16-bit index can
// reach. A larger value would make the indices wrap.
constexpr uint32_t kQuadsPerPiece = 16384;
// The batch kind of quad nodes.
constexpr uint32_t kBillboardBatchKind = 1;
// A batch item of this sub-index draws the node's trail with the renderer's second material.
constexpr uint32_t kTrailSubIndex = 1;

// The pieces of one system's quads: each starts 16,384 quads further on and uses the shared list.
void AddQuadRanges(const ParticleSystemDrawData& draw, dynamic_array<DynamicVBOSubRange>& ranges)
{
    // With 40,000 particles this gives pieces of 16,384, 16,384 and 7,232 quads. At a stride of 36
    // the second piece starts 4 * 16,384 * 36 = 2,359,296 bytes after the first, while its index
    // offset stays the same because indices count from the piece's own first vertex.
    for (uint32_t first = 0; first < draw.particleCount; first += kQuadsPerPiece)
    {
        const uint32_t quads = std::min(kQuadsPerPiece, draw.particleCount - first);
        DynamicVBOSubRange range;
        range.stride = draw.vertexStride;
        range.vertexByteOffset = draw.vertexByteOffset + 4 * first * draw.vertexStride;
        range.vertexCount = 4 * quads;
        range.indexSize = 2;
        range.indexByteOffset = draw.indexByteOffset;
        range.indexCount = 6 * quads;
        ranges.push_back(range);
    }
}

// The instanced draws of one mesh node: each mesh's instances from where the ones before ended,
// after the node's job uploaded the records.
void DrawInstancedMeshes(GfxDevice& device, const ParticleSystemDrawData& draw, uint32_t requestedChannels)
{
    // The records and the drawing both depend on the node's job, so it has to be finished before
    // the first draw reads the buffer.
    device.CompleteGeometryJob(draw.instancedJobHandle);
    ShaderPropertySheet sheet(kMemTempAlloc);
    const float* shift = draw.meshPlan.uvShiftData;
    sheet.SetVector(FastPropertyName(FastPropertyName::Make("zelko_ParticleUVShiftData")), Vector4f(shift[0], shift[1], shift[2], shift[3]), 0);
    sheet.SetFloat(FastPropertyName(FastPropertyName::Make("zelko_ParticleUseMeshColors")), 0, draw.meshPlan.meshHasColors ? 1.0f : 0.0f);
    sheet.SetBuffer(FastPropertyName(FastPropertyName::Make("zelko_ParticleInstanceData")), draw.instanceBuffer != nullptr ? draw.instanceBuffer->GetBufferID() : 0u, 0);
    const FastPropertyName baseInstance(FastPropertyName::Make("zelko_BaseInstanceID"));
    uint32_t drawn = 0;
    for (int m = 0; m < draw.meshPlan.meshCount; ++m)
    {
        const MeshParticleList::Entry& entry = draw.meshPlan.meshes[m];
        if (entry.mesh == nullptr || entry.instanceCount == 0)
            continue;
        MeshRenderingData data;
        MeshRenderingData::Init(data, *entry.mesh, nullptr, 0, nullptr, nullptr);
        MeshBuffers buffers;
        DrawBuffersRange range;
        // A mesh that cannot be drawn does not count towards the next mesh's first instance.
        if (PrepareMeshDrawBuffers(buffers, range, device, data, requestedChannels, 0, 0))
        {
            // After 100 instances of an earlier mesh this passes 100.5. The half keeps the float
            // away from the whole-number boundary, so cutting it to an integer gives 100 even
            // after a small rounding error.
            sheet.SetFloat(baseInstance, 0, float(drawn) + 0.5f);
            device.SetShaderProperties(sheet);
            range.instanceCount = entry.instanceCount;
            range.baseInstance = drawn;
            device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDecl, requestedChannels);
            drawn += entry.instanceCount;
        }
        // Pairs with the Init above and runs whether or not the mesh could be drawn.
        data.Release();
    }
}

// The pieces a node adds to its batch's submit: quads in pieces of the shared list, or the baked
// mesh copies in one range; instanced meshes draw at once.
template<bool Meshes>
const ParticleSystemDrawData* AddNodeRanges(GfxDevice& device, const RenderNode& node, uint32_t requestedChannels, dynamic_array<DynamicVBOSubRange>& ranges)
{
    const ParticleSystemDrawData* draw = static_cast<const ParticleSystemDrawData*>(node.customData);
    // A null result means that nothing was added to the ranges, so the caller can take the first
    // non-null result as the owner of the chunk and the vertex format.
    if (draw == nullptr || draw->particleCount == 0 || draw->vertexFormat == nullptr)
        return nullptr;
    if (!Meshes)
    {
        if (draw->renderMode > kParticleRenderModeVertical)
            return nullptr;
        AddQuadRanges(*draw, ranges);
        return draw;
    }
    if (draw->meshPlan.meshCount == 0)
        return nullptr;
    // Instanced nodes have no geometry in the chunk. They draw here and return null, so a batch
    // made up of them leaves the caller's list empty and nothing is submitted.
    if (draw->meshPlan.instanced)
    {
        if (draw->instanceBuffer != nullptr)
            DrawInstancedMeshes(device, *draw, requestedChannels);
        return nullptr;
    }
    if (draw->meshPlan.totalIndexCount == 0)
        return nullptr;
    DynamicVBOSubRange range;
    range.stride = draw->vertexStride;
    range.vertexByteOffset = draw->vertexByteOffset;
    range.vertexCount = uint32_t(draw->meshPlan.totalVertexCount);
    range.indexSize = draw->meshPlan.indexFormat == kIndexFormat32 ? 4 : 2;
    range.indexByteOffset = draw->indexByteOffset;
    range.indexCount = uint32_t(draw->meshPlan.totalIndexCount);
    ranges.push_back(range);
    return draw;
}

// Draws a list of items in two passes over the same range list: trail items first, then the
// particles themselves. Both passes skip the other's items by sub-index, and the list is cleared
// in between because trails and particles use different chunks and vertex formats. The mask kind
// is a template argument, so kind 0 has no stencil call at all.
template<int MaskKind, bool Meshes>
void DrawItems(const RenderNode* nodes, const BatchItem* items, uint32_t count, uint32_t requestedChannels)
{
    if (count == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    if (MaskKind != kParticleMaskInteractionNone)
        ApplySpriteMaskStencil(device, ParticleSystemRenderer::GetMaskStencilState(MaskKind));
    dynamic_array<DynamicVBOSubRange> ranges(kMemTempAlloc);
    ranges.reserve(2 * count);
    // The trail parts first, from the first trail's chunk.
    const DynamicVBOChunkHandle* trailChunk = nullptr;
    for (uint32_t i = 0; i < count; ++i)
        if (items[i].materialIndex == kTrailSubIndex)
            ParticleSystemRenderer::AddTrailRanges(nodes, items[i], trailChunk, ranges);
    if (trailChunk != nullptr && !ranges.empty())
    {
        // The trail format is recovered from the stride of the first range, so all the trails of
        // one batch must agree on lighting data. The batch key holds the trail lighting mask for
        // that reason.
        const bool lit = ranges[0].stride == uint32_t(DrawingValues::ChunkVertexStride(true));
        device.GetDynamicVBO().SubmitChunk(*trailChunk, DrawingValues::ChunkVertexFormat(lit).GetVertexDeclaration(device, requestedChannels), ranges.data(),
                                           int(ranges.size()));
    }
    ranges.clear();
    // Only the first item's custom properties are applied, and they hold for every particle draw
    // of the batch.
    ApplyRenderNodeCustomProperties(nodes[items[0].nodeIndex], int(items[0].materialIndex));
    const ParticleSystemDrawData* first = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (items[i].materialIndex == kTrailSubIndex)
            continue;
        const ParticleSystemDrawData* draw = AddNodeRanges<Meshes>(device, nodes[items[i].nodeIndex], requestedChannels, ranges);
        if (first == nullptr)
            first = draw;
    }
    // Every node of a camera render shares the chunk its geometry was planned into.
    if (first != nullptr && !ranges.empty())
        device.GetDynamicVBO().SubmitChunk(first->geometryChunk,
                                           const_cast<MeshVertexFormat*>(first->vertexFormat)->GetVertexDeclaration(device, requestedChannels),
                                           ranges.data(), int(ranges.size()));
}

// The cast is unchecked: it holds because this callback is registered for the particle renderer
// type alone. The final false lets the node be prepared without insisting that its materials are
// ready.
bool ParticlePrepareNode(BaseRenderer& renderer, RenderNode* nodes, int nodeIndex, float lodFade, PagedLinearAllocator& allocator, uintptr_t,
                         uintptr_t)
{
    return static_cast<ParticleSystemRenderer&>(static_cast<Renderer&>(renderer)).PrepareRenderNode(nodes[nodeIndex], lodFade, allocator, false);
}

// Same path as above, but materialsMustBeReady is passed on as true.
bool ParticlePrepareNodeStrict(BaseRenderer& renderer, RenderNode* nodes, int nodeIndex, float lodFade, PagedLinearAllocator& allocator,
                               uintptr_t, uintptr_t)
{
    return static_cast<ParticleSystemRenderer&>(static_cast<Renderer&>(renderer)).PrepareRenderNode(nodes[nodeIndex], lodFade, allocator, true);
}
}

// Adds one trail range and returns its vertex count, or 0 if the node has nothing to add. The
// chunk is passed by reference and set by the first trail that draws; later calls leave it alone,
// so a caller must start it at null and submit all the ranges from that one chunk.
uint32_t ParticleSystemRenderer::AddTrailRanges(const RenderNode* nodes, const BatchItem& item, const DynamicVBOChunkHandle*& trailChunk,
                                                dynamic_array<DynamicVBOSubRange>& ranges)
{
    const ParticleSystemDrawData* draw = static_cast<const ParticleSystemDrawData*>(nodes[item.nodeIndex].customData);
    // Trails of a system without live particles are not drawn.
    if (draw == nullptr || draw->particleCount == 0 || draw->trailVertexCount == 0)
        return 0;
    if (trailChunk == nullptr)
        trailChunk = &draw->trailGeometryChunk;
    DynamicVBOSubRange range;
    range.stride = uint32_t(DrawingValues::ChunkVertexStride(draw->trailHasLightingData));
    range.vertexByteOffset = draw->trailVertexByteOffset;
    range.vertexCount = draw->trailVertexCount;
    range.indexSize = 2;
    // Trail ranges carry vertices only, with no index list.
    range.indexByteOffset = 0;
    range.indexCount = 0;
    ranges.push_back(range);
    return draw->trailVertexCount;
}

namespace
{
// A single node's draw: its batch twin with a list of one item.
template<int MaskKind, bool Meshes>
void DrawSingleItem(const RenderNode* nodes, int nodeIndex, uint32_t requestedChannels, int materialIndex)
{
    BatchItem item;
    item.nodeIndex = uint32_t(nodeIndex);
    item.materialIndex = uint32_t(materialIndex);
    DrawItems<MaskKind, Meshes>(nodes, &item, 1, requestedChannels);
}
}

template<int MaskKind>
void DrawParticleBillboardNode(const RenderNode* nodes, int nodeIndex, uint32_t requestedChannels, int materialIndex)
{
    DrawSingleItem<MaskKind, false>(nodes, nodeIndex, requestedChannels, materialIndex);
}

template<int MaskKind>
void DrawParticleBillboardNodes(RenderNodeQueue& queue, const BatchDescription& batch, uint32_t requestedChannels)
{
    DrawItems<MaskKind, false>(queue.GetNodes(), batch.items, batch.count, requestedChannels);
}

template<int MaskKind>
void DrawParticleMeshNode(const RenderNode* nodes, int nodeIndex, uint32_t requestedChannels, int materialIndex)
{
    DrawSingleItem<MaskKind, true>(nodes, nodeIndex, requestedChannels, materialIndex);
}

template<int MaskKind>
void DrawParticleMeshNodes(RenderNodeQueue& queue, const BatchDescription& batch, uint32_t requestedChannels)
{
    DrawItems<MaskKind, true>(queue.GetNodes(), batch.items, batch.count, requestedChannels);
}

// The template bodies live in this source file and the header only declares them, so other files
// can link against these three mask kinds and no others.
template void DrawParticleBillboardNode<0>(const RenderNode*, int, uint32_t, int);
template void DrawParticleBillboardNode<1>(const RenderNode*, int, uint32_t, int);
template void DrawParticleBillboardNode<2>(const RenderNode*, int, uint32_t, int);
template void DrawParticleBillboardNodes<0>(RenderNodeQueue&, const BatchDescription&, uint32_t);
template void DrawParticleBillboardNodes<1>(RenderNodeQueue&, const BatchDescription&, uint32_t);
template void DrawParticleBillboardNodes<2>(RenderNodeQueue&, const BatchDescription&, uint32_t);
template void DrawParticleMeshNode<0>(const RenderNode*, int, uint32_t, int);
template void DrawParticleMeshNode<1>(const RenderNode*, int, uint32_t, int);
template void DrawParticleMeshNode<2>(const RenderNode*, int, uint32_t, int);
template void DrawParticleMeshNodes<0>(RenderNodeQueue&, const BatchDescription&, uint32_t);
template void DrawParticleMeshNodes<1>(RenderNodeQueue&, const BatchDescription&, uint32_t);
template void DrawParticleMeshNodes<2>(RenderNodeQueue&, const BatchDescription&, uint32_t);

namespace
{
// Rows: single mesh, single quads, batch mesh, batch quads; columns: mask interactions 0 to 2.
void* const kParticleDrawCallbacks[4][3] = {
    {reinterpret_cast<void*>(&DrawParticleMeshNode<0>), reinterpret_cast<void*>(&DrawParticleMeshNode<1>), reinterpret_cast<void*>(&DrawParticleMeshNode<2>)},
    {reinterpret_cast<void*>(&DrawParticleBillboardNode<0>), reinterpret_cast<void*>(&DrawParticleBillboardNode<1>),
     reinterpret_cast<void*>(&DrawParticleBillboardNode<2>)},
    {reinterpret_cast<void*>(&DrawParticleMeshNodes<0>), reinterpret_cast<void*>(&DrawParticleMeshNodes<1>), reinterpret_cast<void*>(&DrawParticleMeshNodes<2>)},
    {reinterpret_cast<void*>(&DrawParticleBillboardNodes<0>), reinterpret_cast<void*>(&DrawParticleBillboardNodes<1>),
     reinterpret_cast<void*>(&DrawParticleBillboardNodes<2>)},
};

// Keeps the table index within its three columns: 1 and 2 pass through, while a value such as 7 or
// -1 becomes 0.
int MaskColumn(int32_t maskInteraction)
{
    return maskInteraction == kParticleMaskInteractionInside || maskInteraction == kParticleMaskInteractionOutside ? int(maskInteraction) : 0;
}
}

void* GetParticleSingleDrawCallback(int32_t maskInteraction, bool meshes)
{
    return kParticleDrawCallbacks[meshes ? 0 : 1][MaskColumn(maskInteraction)];
}

void* GetParticleBatchDrawCallback(int32_t maskInteraction, bool meshes)
{
    return kParticleDrawCallbacks[meshes ? 2 : 3][MaskColumn(maskInteraction)];
}

// Completes a node whose common fields are already filled. It returns false only when the
// allocator gives no memory, and in that case the node has not been touched, so the caller can
// release it as it stands.
bool ParticleSystemRenderer::AttachDrawData(RenderNode& node, PagedLinearAllocator& allocator) const
{
    void* memory = allocator.Allocate(sizeof(ParticleSystemDrawData));
    if (memory == nullptr)
        return false;
    // A copy, so later changes to m_DrawData do not reach a node that is already queued. It lives
    // in the allocator's memory and is not deleted here.
    node.customData = new (memory) ParticleSystemDrawData(m_DrawData);
    node.subMeshCount = 1;
    // Mesh nodes batch apart by index width and instancing; the key parts layouts and trail kinds.
    const bool meshes = m_Settings.m_RenderMode == kParticleRenderModeMesh;
    uint32_t kind = kBillboardBatchKind;
    if (meshes)
        kind = (m_DrawData.meshPlan.indexFormat == kIndexFormat32 ? 0u : 1u) + (m_EnableGPUInstancing ? 4u : 0u);
    node.typeFlags[0] = kind;
    // Nodes with the same vertex layout and the same trail lighting get equal keys, which the
    // shared vertex declaration in DrawItems depends on.
    node.batchKey = m_LayoutHash ^ uint32_t(m_DrawData.trailLightingMask);
    node.sortDistanceOffset = m_SortingFudge;
    node.singleDrawCallback = GetParticleSingleDrawCallback(m_MaskInteraction, meshes);
    node.batchDrawCallback = GetParticleBatchDrawCallback(m_MaskInteraction, meshes);
    return true;
}

// Returns the index of the new node, or a negative value if there is none. Systems without
// particles leave early, before the base class takes up a node.
int ParticleSystemRenderer::FillRenderNode(RenderNode* nodes, const FillParameters& parameters)
{
    if (m_DrawData.particleCount == 0 || parameters.allocator == nullptr)
        return -1;
    const int index = Renderer::FillRenderNode(nodes, parameters);
    if (index < 0)
        return index;
    if (!AttachDrawData(nodes[index], *parameters.allocator))
    {
        // The base class has already filled the node, so what it holds must be given back before
        // the failure is reported.
        ReleaseRenderNode(nodes[index]);
        return -1;
    }
    return index;
}

// Fills a node that the caller has already set aside, where FillRenderNode obtains one itself. The
// order is the same: common fields first, then the draw data, with a release if the second step
// fails.
bool ParticleSystemRenderer::PrepareRenderNode(RenderNode& node, float lodFade, PagedLinearAllocator& allocator, bool materialsMustBeReady)
{
    if (m_DrawData.particleCount == 0)
        return false;
    if (!FillRenderNodeFields(node, lodFade, &allocator, nullptr, materialsMustBeReady))
        return false;
    if (!AttachDrawData(node, allocator))
    {
        ReleaseRenderNode(node);
        return false;
    }
    return true;
}

void RegisterParticleRenderNodeCallbacks()
{
    // The two zeros are the values for the trailing parameters that both callbacks ignore.
    RegisterRenderNodePrepareCallbacks(kRendererParticleSystem, &ParticlePrepareNode, &ParticlePrepareNodeStrict, 0, 0);
}

void UnregisterParticleRenderNodeCallbacks()
{
    UnregisterRenderNodePrepareCallbacks(kRendererParticleSystem);
}

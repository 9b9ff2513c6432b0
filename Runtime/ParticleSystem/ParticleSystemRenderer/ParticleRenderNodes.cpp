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
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
constexpr uint32_t kQuadsPerPiece = 16384;
// The batch kind of quad nodes.
constexpr uint32_t kBillboardBatchKind = 1;
// A batch item of this sub-index draws the node's trail with the renderer's second material.
constexpr uint32_t kTrailSubIndex = 1;

const ParticleSystemDrawData* DrawDataOf(const RenderNode& node)
{
    const ParticleSystemDrawData* draw = static_cast<const ParticleSystemDrawData*>(node.customData);
    if (draw == nullptr || draw->particleCount == 0 || draw->renderMode > kParticleRenderModeVertical || draw->vertexFormat == nullptr)
        return nullptr;
    return draw;
}

// The pieces of one system's quads: each starts 16,384 quads further on and uses the shared list.
void AddQuadRanges(const ParticleSystemDrawData& draw, dynamic_array<DynamicVBOSubRange>& ranges)
{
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

template<int MaskKind>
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
        const bool lit = ranges[0].stride == uint32_t(DrawingValues::ChunkVertexStride(true));
        device.GetDynamicVBO().SubmitChunk(*trailChunk, DrawingValues::ChunkVertexFormat(lit).GetVertexDeclaration(device, requestedChannels), ranges.data(),
                                           int(ranges.size()));
    }
    ranges.clear();
    ApplyRenderNodeCustomProperties(nodes[items[0].nodeIndex], int(items[0].materialIndex));
    const ParticleSystemDrawData* first = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (items[i].materialIndex == kTrailSubIndex)
            continue;
        const ParticleSystemDrawData* draw = DrawDataOf(nodes[items[i].nodeIndex]);
        if (draw == nullptr)
            continue;
        if (first == nullptr)
            first = draw;
        AddQuadRanges(*draw, ranges);
    }
    // Every node of a camera render shares the chunk its quads were planned into.
    if (first != nullptr && !ranges.empty())
        device.GetDynamicVBO().SubmitChunk(first->geometryChunk,
                                           const_cast<MeshVertexFormat*>(first->vertexFormat)->GetVertexDeclaration(device, requestedChannels),
                                           ranges.data(), int(ranges.size()));
}

bool ParticlePrepareNode(BaseRenderer& renderer, RenderNode* nodes, int nodeIndex, float lodFade, PagedLinearAllocator& allocator, uintptr_t,
                         uintptr_t)
{
    return static_cast<ParticleSystemRenderer&>(static_cast<Renderer&>(renderer)).PrepareRenderNode(nodes[nodeIndex], lodFade, allocator, false);
}

bool ParticlePrepareNodeStrict(BaseRenderer& renderer, RenderNode* nodes, int nodeIndex, float lodFade, PagedLinearAllocator& allocator,
                               uintptr_t, uintptr_t)
{
    return static_cast<ParticleSystemRenderer&>(static_cast<Renderer&>(renderer)).PrepareRenderNode(nodes[nodeIndex], lodFade, allocator, true);
}
}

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
    range.indexByteOffset = 0;
    range.indexCount = 0;
    ranges.push_back(range);
    return draw->trailVertexCount;
}

template<int MaskKind>
void DrawParticleBillboardNode(const RenderNode* nodes, int nodeIndex, uint32_t requestedChannels, int materialIndex)
{
    BatchItem item;
    item.nodeIndex = uint32_t(nodeIndex);
    item.materialIndex = uint32_t(materialIndex);
    DrawItems<MaskKind>(nodes, &item, 1, requestedChannels);
}

template<int MaskKind>
void DrawParticleBillboardNodes(RenderNodeQueue& queue, const BatchDescription& batch, uint32_t requestedChannels)
{
    DrawItems<MaskKind>(queue.GetNodes(), batch.items, batch.count, requestedChannels);
}

template void DrawParticleBillboardNode<0>(const RenderNode*, int, uint32_t, int);
template void DrawParticleBillboardNode<1>(const RenderNode*, int, uint32_t, int);
template void DrawParticleBillboardNode<2>(const RenderNode*, int, uint32_t, int);
template void DrawParticleBillboardNodes<0>(RenderNodeQueue&, const BatchDescription&, uint32_t);
template void DrawParticleBillboardNodes<1>(RenderNodeQueue&, const BatchDescription&, uint32_t);
template void DrawParticleBillboardNodes<2>(RenderNodeQueue&, const BatchDescription&, uint32_t);

void* GetParticleSingleDrawCallback(int32_t maskInteraction)
{
    switch (maskInteraction)
    {
        case kParticleMaskInteractionInside: return reinterpret_cast<void*>(&DrawParticleBillboardNode<1>);
        case kParticleMaskInteractionOutside: return reinterpret_cast<void*>(&DrawParticleBillboardNode<2>);
        default: return reinterpret_cast<void*>(&DrawParticleBillboardNode<0>);
    }
}

void* GetParticleBatchDrawCallback(int32_t maskInteraction)
{
    switch (maskInteraction)
    {
        case kParticleMaskInteractionInside: return reinterpret_cast<void*>(&DrawParticleBillboardNodes<1>);
        case kParticleMaskInteractionOutside: return reinterpret_cast<void*>(&DrawParticleBillboardNodes<2>);
        default: return reinterpret_cast<void*>(&DrawParticleBillboardNodes<0>);
    }
}

bool ParticleSystemRenderer::AttachDrawData(RenderNode& node, PagedLinearAllocator& allocator) const
{
    void* memory = allocator.Allocate(sizeof(ParticleSystemDrawData));
    if (memory == nullptr)
        return false;
    node.customData = new (memory) ParticleSystemDrawData(m_DrawData);
    node.subMeshCount = 1;
    node.typeFlags[0] = kBillboardBatchKind;
    node.batchKey = m_LayoutHash;
    node.singleDrawCallback = GetParticleSingleDrawCallback(m_MaskInteraction);
    node.batchDrawCallback = GetParticleBatchDrawCallback(m_MaskInteraction);
    return true;
}

int ParticleSystemRenderer::FillRenderNode(RenderNode* nodes, const FillParameters& parameters)
{
    if (m_DrawData.particleCount == 0 || parameters.allocator == nullptr)
        return -1;
    const int index = Renderer::FillRenderNode(nodes, parameters);
    if (index < 0)
        return index;
    if (!AttachDrawData(nodes[index], *parameters.allocator))
    {
        ReleaseRenderNode(nodes[index]);
        return -1;
    }
    return index;
}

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
    RegisterRenderNodePrepareCallbacks(kRendererParticleSystem, &ParticlePrepareNode, &ParticlePrepareNodeStrict, 0, 0);
}

void UnregisterParticleRenderNodeCallbacks()
{
    UnregisterRenderNodePrepareCallbacks(kRendererParticleSystem);
}

/*
 * Draws line and trail nodes from vertices that already lie in a dynamic chunk. Each node's custom
 * data is turned into a sub-range of that chunk, and the ranges are submitted with the vertex
 * declaration for lit or unlit vertices. The single draw submits one range, while the batched draw
 * gathers the ranges of its nodes and submits them together.
 */
#include "Runtime/Graphics/Mesh/LineRenderNode.h"
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"

// Built with the render nodes, whose records these callbacks read.

namespace
{
// Batches up to this many nodes keep their draw ranges on the stack.
constexpr int kLineNodeStackRanges = 83;

// Gives null both for a node without geometry and for one with no vertices, so callers have one
// test for nothing to draw.
const LineRenderNodeGeometry* LineNodeGeometryOf(const RenderNode& node)
{
    const LineRenderNodeGeometry* geometry = static_cast<const LineRenderNodeGeometry*>(node.customData);
    return geometry != nullptr && geometry->vertexCount != 0 ? geometry : nullptr;
}

DynamicVBOSubRange LineNodeRange(const LineRenderNodeGeometry& geometry, uint32_t stride)
{
    DynamicVBOSubRange range;
    range.stride = stride;
    range.vertexByteOffset = uint32_t(geometry.vertexOffset);
    range.vertexCount = uint32_t(geometry.vertexCount);
    return range;
}
} // namespace

void DrawLineRenderNode(const RenderNode* nodes, int nodeIndex, uint32_t requestedChannels, int materialIndex)
{
    const RenderNode& node = nodes[nodeIndex];
    const LineRenderNodeGeometry* geometry = LineNodeGeometryOf(node);
    if (geometry == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    ApplyRenderNodeCustomProperties(node, materialIndex);
    const bool lit = geometry->lit != 0;
    const DynamicVBOSubRange range = LineNodeRange(*geometry, uint32_t(DrawingValues::ChunkVertexStride(lit)));
    device.GetDynamicVBO().SubmitChunk(geometry->chunk, DrawingValues::ChunkVertexFormat(lit).GetVertexDeclaration(device, requestedChannels),
                                       &range, 1);
}

void DrawLineRenderNodes(RenderNodeQueue& queue, const BatchDescription& batch, uint32_t requestedChannels)
{
    if (batch.count == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    const RenderNode* nodes = queue.GetNodes();
    // The first node is read directly, not through LineNodeGeometryOf: even when it has no
    // vertices of its own, its chunk and its lit flag serve the whole batch.
    const LineRenderNodeGeometry* first = static_cast<const LineRenderNodeGeometry*>(nodes[batch.items[0].nodeIndex].customData);
    if (first == nullptr)
        return;
    const bool lit = first->lit != 0;
    const uint32_t stride = uint32_t(DrawingValues::ChunkVertexStride(lit));
    DynamicVBOSubRange stackRanges[kLineNodeStackRanges];
    // 83 nodes still fit on the stack; 84 take a temporary block, which is freed at the end.
    DynamicVBOSubRange* ranges = batch.count <= uint32_t(kLineNodeStackRanges)
                                     ? stackRanges
                                     : static_cast<DynamicVBOSubRange*>(ZELKO_MALLOC(kMemTempAlloc, sizeof(DynamicVBOSubRange) * batch.count));
    // Nodes with no vertices add no range, so this count can end below batch.count, and at zero
    // nothing is submitted.
    int rangeCount = 0;
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        const RenderNode& node = nodes[batch.items[i].nodeIndex];
        ApplyRenderNodeCustomProperties(node, int(batch.items[i].materialIndex));
        if (const LineRenderNodeGeometry* geometry = LineNodeGeometryOf(node))
            ranges[rangeCount++] = LineNodeRange(*geometry, stride);
    }
    // Every node of a camera render shares the one chunk its trails were built into.
    if (rangeCount > 0)
        device.GetDynamicVBO().SubmitChunk(first->chunk, DrawingValues::ChunkVertexFormat(lit).GetVertexDeclaration(device, requestedChannels),
                                           ranges, rangeCount);
    // The pointer itself tells where the ranges lie. No return stands between the allocation and
    // this point, so the block is freed on each path.
    if (ranges != stackRanges)
        ZELKO_FREE(kMemTempAlloc, ranges);
}

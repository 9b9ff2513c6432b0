/*
 * Draws a batch of render nodes with as few device calls as their meshes allow.
 * DrawMeshNodesBatched hands the whole batch to instancing when the settings ask for it; otherwise
 * it walks the items in order and grows a run from the current one. Static runs become index
 * ranges of one shared index buffer, dynamic runs are copied into a temporary batch by the device,
 * and the remaining drawable nodes go through their own draw callback. Each run ends at the first
 * item that does not fit, and the walk resumes there. The checks made while a run grows are what
 * allow the drawing helpers to use the first item's buffers, layout and topology for the whole
 * run.
 */
#include "Runtime/GfxDevice/BatchRendering.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancedDraws.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

// ---- The mesh renderers' multi-draw ----

namespace
{
constexpr uint32_t kMirroredTransform = 4;
// Bits 3 to 11: colour and the eight texture coordinates, the channels that are copied as one
// block.
constexpr uint32_t kColorAndTexCoords = 0xFF8;

// The mesh a node draws: its rendering data, the shared mesh and (mesh renderers only) the
// additional-streams mesh; all null for a node that carries no mesh.
struct NodeMesh
{
    const MeshRenderingData* data = nullptr;
    const SharedMeshData* mesh = nullptr;
    const SharedMeshData* additional = nullptr;
};

// The renderer type, in the low six bits, decides whether customData may be read as
// MeshRenderingData: type 1 and types from 12 up qualify. Any other type gives an all-null result,
// so callers test the pointers before using them.
NodeMesh GetNodeMesh(const RenderNode& node)
{
    NodeMesh result;
    const uint32_t type = node.rendererType & 0x3Fu;
    if ((type != 1 && type < 12) || node.customData == nullptr)
        return result;
    result.data = static_cast<const MeshRenderingData*>(node.customData);
    result.mesh = result.data->sharedMeshData;
    if (type == 1)
        result.additional = result.data->additionalSharedMeshData;
    return result;
}

// An index past the end selects the last submesh: index 7 of 3 submeshes gives submesh 2. The mesh
// must have at least one, because size() - 1 wraps on an empty array; callers test for that first.
const SubMesh& GetClampedSubMesh(const SharedMeshData& mesh, uint32_t index)
{
    return mesh.m_SubMeshes[std::min<size_t>(index, mesh.m_SubMeshes.size() - 1)];
}

// The indices a submesh adds to a run: strips joining the one before take three more.
uint32_t GetRunIndexCount(const SubMesh& subMesh)
{
    // Two indices for the join and one for a possible odd count. For an even strip this is one too
    // many (6 counts as 9 where 8 are enough), so run totals are an upper bound on what a stitched
    // copy writes.
    return subMesh.indexCount + (subMesh.topology == kPrimitiveTriangleStrip ? 3u : 0u);
}

// True only when GatherNodeBuffers would find buffers and the mesh has sub-meshes (for any
// request: the request changes the declaration, not whether there is something to draw); false
// says nothing.
bool HasDrawableBuffers(const NodeMesh& mesh)
{
    if (mesh.data == nullptr || mesh.mesh == nullptr || mesh.mesh->m_SubMeshes.empty() || mesh.mesh->GetVertexCount() == 0)
        return false;
    const SharedMeshRenderingData* rendering = mesh.data->sharedRenderingData;
    return rendering != nullptr && rendering->GetVertexFormat() != nullptr &&
           (rendering->GetIndexBuffer() != nullptr || rendering->GetStream(0).buffer != nullptr);
}

// Clears the buffers first, so nothing from an earlier gather remains after a failure. A true
// result also means that the node's data and mesh pointers are non-null, which the callers rely on
// when they dereference them.
bool GatherNodeBuffers(MeshBuffers& buffers, const NodeMesh& mesh, uint32_t channelMask)
{
    buffers = MeshBuffers();
    return mesh.data != nullptr && mesh.mesh != nullptr && GatherMeshBuffers(buffers, *mesh.data, channelMask);
}

// Sets the node's world matrix before its callback runs. Without a device the matrix is skipped
// but the callback is still called; a node without a callback draws nothing.
void DrawNodeAlone(const RenderNode* nodes, const BatchItem& item, uint32_t channelMask)
{
    const RenderNode& node = nodes[item.nodeIndex];
    if (IsGfxDevice())
        ApplyRenderNodeWorldMatrix(GetGfxDevice(), node);
    if (node.singleDrawCallback != nullptr)
        reinterpret_cast<RenderNodeDrawCallback>(node.singleDrawCallback)(nodes, int(item.nodeIndex), channelMask, int(item.subMeshIndex));
}

// Channels 3-11 of the batching mask with the same format and component count in both layouts.
bool HaveSameBatchedFormats(const VertexData& first, const VertexData& next, uint32_t batchMask)
{
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord7; ++c)
    {
        if ((batchMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& a = first.GetChannel(c);
        const ChannelInfo& b = next.GetChannel(c);
        if (a.format != b.format || a.GetDimension() != b.GetDimension())
            return false;
    }
    return true;
}

// Copies the items [first, end) of the range into one dynamic batch and draws it.
void DrawDynamicBatch(GfxDevice& device, const RenderNode* nodes, const BatchItem* items, uint32_t first, uint32_t end, const SharedMeshData& firstMesh,
                      uint32_t requestMask, uint32_t batchedChannels, uint32_t vertexSum, uint32_t indexSum, int topology)
{
    // Worked out once for the whole batch: the run was gathered so that every copied item has the
    // same batched channels, with the same formats, as the first mesh.
    const uint32_t missing = GetBatchMissingChannels(requestMask, batchedChannels);
    const uint32_t flags = GetBatchCopyFlags(batchedChannels, missing);

    ChannelFormat formats[kShaderChannelCount];
    firstMesh.m_VertexData.GetChannelFormats(formats);
    VertexChannelsInfo layout;
    const uint32_t stride = BuildBatchVertexLayout(layout, formats, batchedChannels, missing);
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    // The sums reserve room for the whole run up front, so they must cover everything added below.
    device.BeginDynamicBatch(requestMask, batchedChannels, stride, declaration, int(vertexSum), int(indexSum), topology);
    for (uint32_t i = first; i < end; ++i)
    {
        const RenderNode& node = nodes[items[i].nodeIndex];
        const NodeMesh nodeMesh = GetNodeMesh(node);
        SharedMeshData& mesh = const_cast<SharedMeshData&>(*nodeMesh.mesh);
        // The gathering loop steps over meshes without submeshes but leaves them inside the run,
        // so they have to be stepped over here too.
        if (mesh.m_SubMeshes.empty())
            continue;
        const SubMesh& subMesh = GetClampedSubMesh(mesh, items[i].subMeshIndex);
        // Every batched range was checked to lie wholly inside the index bytes.
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data() + subMesh.firstByte);
        uint32_t itemFlags = flags;
        if ((node.transformType & 2) != 0 && (flags & kBatchGenerateNormal) != 0)
            itemFlags |= kBatchInverseTransposeNormals;
        device.AddDynamicBatchGeometry(node.worldMatrix, mesh.m_VertexData.GetData(), subMesh.firstVertex, subMesh.vertexCount, indices,
                                       subMesh.indexCount, GetBatchSourceLayout(mesh.m_VertexData, batchedChannels), itemFlags, 0xFFFFFFFFu);
        // The device holds the geometry until the batch has been consumed.
        mesh.AddRef();
        device.ReleaseSharedMeshData(&mesh);
    }
    device.EndDynamicBatch(0);
}
}

// Fills the gaps between the lowest and highest requested channel from colour upward, because the
// batch copy takes those channels as one contiguous block. Mask 0x29 has bits 3 and 5 in that
// range, so bit 4 is added and the result is 0x39.
uint32_t WidenBatchChannelMask(uint32_t channelMask)
{
    const uint32_t middle = channelMask & kColorAndTexCoords;
    // Also keeps zero away from the bit-scan builtins below, whose result is undefined for it.
    if (middle == 0)
        return channelMask;
    const int low = __builtin_ctz(middle);
    const int high = 31 - __builtin_clz(middle);
    return channelMask | (((2u << high) - 1u) & ~((1u << low) - 1u));
}

// Limits the CPU cost of copying: besides the cap of 300 vertices, vertices times channels may not
// pass 900, so 3 channels allow 300 vertices and 5 allow 180. The channel count is that of the
// mask passed in, not of the mesh. Zero vertices pass; the caller deals with an empty batch
// itself.
bool CanDynamicBatchMesh(const SharedMeshData& mesh, uint32_t channelMask, uint32_t vertexCount, uint32_t baseVertex)
{
    return vertexCount <= 300 && !mesh.m_IndexBuffer.empty() && uint64_t(vertexCount) * uint32_t(__builtin_popcount(channelMask)) <= 900 &&
           mesh.m_VertexData.IsBatchableLayout() && mesh.m_IndexFormat == kIndexFormat16 && baseVertex == 0;
}

bool PrepareInstancedMeshNode(const RenderNode& node, uint32_t channelMask, uint32_t subMeshIndex, MeshBuffers& buffers, DrawBuffersRange& range)
{
    const NodeMesh mesh = GetNodeMesh(node);
    if (mesh.data == nullptr)
        return false;
    // The index is capped before the cast so that a large unsigned value cannot turn negative.
    return PrepareMeshDrawBuffers(buffers, range, GetGfxDevice(), *mesh.data, channelMask, int32_t(std::min<uint32_t>(subMeshIndex, INT32_MAX)), 0);
}

// Draws a run with a single DrawBuffers call, folding neighbouring submeshes into one range where
// their indices follow each other. All items are looked up in the one submesh array and drawn with
// the one matrix and buffer set passed in, so the caller must have checked that they share them.
void DrawStaticBatchRun(GfxDevice& device, const Matrix4x4f& worldMatrix, const SubMesh* subMeshes, uint32_t subMeshCount,
                        const MeshBuffers& buffers, const BatchItem* firstItem, uint32_t itemCount, uint32_t channelMask)
{
    if (subMeshCount == 0 || itemCount == 0)
        return;
    device.SetWorldMatrixAndType(worldMatrix, 0);
    const bool tessellation = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    constexpr size_t kStackRanges = (1999 - 3) / sizeof(DrawBuffersRange);
    DrawBuffersRange stackRanges[kStackRanges];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* ranges = stackRanges;
    // An item adds at most one range, so itemCount is enough room; only longer runs pay for a
    // temporary allocation.
    if (itemCount > kStackRanges)
    {
        heapRanges.resize_uninitialized(itemCount);
        ranges = heapRanges.data();
    }
    uint32_t rangeCount = 0;
    const SubMesh* previous = nullptr;
    // Whether the last range is a submesh's converted triangle list rather than its stored range.
    bool previousConverted = false;
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        const SubMesh& subMesh = subMeshes[std::min(firstItem[i].subMeshIndex, subMeshCount - 1)];
        const bool converted =
            (subMesh.topology == kPrimitiveQuads && !tessellation) || (subMesh.topology == kPrimitiveTriangleStrip && tessellation);
        // Indices are counted as 2 bytes: a submesh at byte 0 with 36 indices merges with one that
        // starts at byte 72. Strips are left out because, unlike separate triangles or quads, two
        // strips placed end to end would form extra triangles between them.
        bool merge = previous != nullptr && subMesh.firstByte == previous->firstByte + 2 * previous->indexCount &&
                     subMesh.topology == previous->topology && (subMesh.topology == kPrimitiveTriangles || subMesh.topology == kPrimitiveQuads);
        // Before the first range exists this refers to the unfilled slot 0. It is not read then,
        // because merge is false while previous is null.
        DrawBuffersRange& last = ranges[rangeCount - (rangeCount != 0 ? 1 : 0)];
        // Quads drawn as their triangle lists merge only when those lists are adjacent too, and
        // grow by the triangles' index count, not the quads'.
        if (merge && converted)
            merge = previousConverted && subMesh.convertedFirstByte == last.firstIndexByte + 2 * last.indexCount;
        if (merge)
        {
            last.indexCount += converted ? subMesh.convertedIndexCount : subMesh.indexCount;
            // The merged range covers both vertex spans: 0 to 24 joined with 24 to 32 becomes
            // first 0, count 32. The end has to be taken before firstVertex is lowered, since it
            // is computed from the old value.
            const uint32_t end = std::max(last.firstVertex + last.vertexCount, subMesh.firstVertex + subMesh.vertexCount);
            last.firstVertex = std::min(last.firstVertex, subMesh.firstVertex);
            last.vertexCount = end - last.firstVertex;
        }
        else
        {
            ranges[rangeCount] = GetSubMeshDrawRange(subMesh, tessellation);
            ranges[rangeCount].instanceCount = 0;
            ranges[rangeCount].baseInstance = 0;
            ++rangeCount;
        }
        // Updated after a merge as well, so the next item is compared with the submesh just before
        // it and not with the one that opened the range.
        previous = &subMesh;
        previousConverted = converted;
    }
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges, int(rangeCount), buffers.vertexDecl, channelMask);
}

// Walks the batch once, and every pass of the loop moves i forward by at least one item. Two masks
// are in use: requestMask is what the draw needs and goes to the buffers and single draws, while
// batchMask is its gap-free widening and decides which channels a dynamic batch compares and
// copies.
void DrawMeshNodesBatched(RenderNodeQueue& queue, const BatchDescription& batch, uint32_t channelMask)
{
    if (batch.count == 0 || batch.items == nullptr)
        return;
    if (batch.settings != nullptr && batch.settings->instancing != nullptr)
    {
        InstancedDrawNodes(*batch.settings->instancing, queue, batch, channelMask, &PrepareInstancedMeshNode);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const RenderNode* nodes = queue.GetNodes();
    const BatchItem* items = batch.items;
    // Applied here once, from the first item, ahead of all the runs below.
    ApplyRenderNodeCustomProperties(nodes[items[0].nodeIndex], int(items[0].subMeshIndex));
    const uint32_t requestMask = channelMask;
    const uint32_t batchMask = WidenBatchChannelMask(channelMask);
    const bool dynamicAllowed = batch.settings != nullptr && batch.settings->dynamicBatchingAllowed != 0;

    uint32_t i = 0;
    while (i < batch.count)
    {
        const RenderNode& node = nodes[items[i].nodeIndex];
        const NodeMesh nodeMesh = GetNodeMesh(node);
        // Without dynamic batching a node that is not part of a static run draws alone, and its
        // draw prepares its own buffers: when they surely can be had, they are not gathered twice.
        if (!dynamicAllowed && node.staticBatch == 0 && HasDrawableBuffers(nodeMesh))
        {
            DrawNodeAlone(nodes, items[i], requestMask);
            ++i;
            continue;
        }
        MeshBuffers buffers;
        // A node without usable buffers is dropped, not drawn alone. The submesh test also
        // protects the clamped lookup below.
        if (!GatherNodeBuffers(buffers, nodeMesh, requestMask) || nodeMesh.mesh->m_SubMeshes.empty())
        {
            ++i;
            continue;
        }
        const SharedMeshData& mesh = *nodeMesh.mesh;
        const SubMesh& subMesh = GetClampedSubMesh(mesh, items[i].subMeshIndex);
        const int topology = subMesh.topology;
        // The first strip has nothing to join, so it needs just the one index that an odd count
        // may add.
        const uint32_t firstIndexCount = subMesh.indexCount + (topology == kPrimitiveTriangleStrip ? 1u : 0u);

        if (node.staticBatch != 0)
        {
            uint32_t running = firstIndexCount;
            uint32_t end = i + 1;
            for (; end < batch.count; ++end)
            {
                const RenderNode& next = nodes[items[end].nodeIndex];
                if (next.meshIdentity != node.meshIdentity)
                    break;
                const NodeMesh nextMesh = GetNodeMesh(next);
                if (nextMesh.mesh == nullptr)
                    break;
                if (nextMesh.mesh->m_SubMeshes.empty())
                    continue;
                const SubMesh& nextSubMesh = GetClampedSubMesh(*nextMesh.mesh, items[end].subMeshIndex);
                if (nextSubMesh.topology != topology)
                    break;
                MeshBuffers nextBuffers;
                // The whole run is drawn from one index buffer, so an item with a different one
                // has to start its own run.
                if (!GatherNodeBuffers(nextBuffers, nextMesh, requestMask) || nextBuffers.indexBuffer != buffers.indexBuffer)
                    break;
                // Only requested channels count: masks 0x1B and 0x0B differ in 0x10, which does
                // not end the run when the request is 0x0B.
                if (((nextMesh.mesh->GetChannelMask() ^ mesh.GetChannelMask()) & requestMask) != 0)
                    break;
                const uint32_t added = GetRunIndexCount(nextSubMesh);
                // The limit is tested when an item is added, so a first item that exceeds it by
                // itself is still drawn, as a run of one.
                if (running + added > kStaticBatchMaxIndices)
                    break;
                running += added;
            }
            const Matrix4x4f worldMatrix = node.worldMatrix;
            DrawStaticBatchRun(device, worldMatrix, mesh.m_SubMeshes.data(), uint32_t(mesh.m_SubMeshes.size()), buffers, items + i, end - i,
                               requestMask);
            i = end;
            continue;
        }

        // A range that does not lie wholly inside the index bytes is never read from the CPU.
        if (buffers.indexBuffer == nullptr || nodeMesh.additional != nullptr || topology == kPrimitiveLineStrip ||
            firstIndexCount >= kDynamicBatchMaxIndices || !dynamicAllowed || (node.transformType & kMirroredTransform) != 0 ||
            !CanDynamicBatchMesh(mesh, batchMask, subMesh.vertexCount, subMesh.baseVertex) || !mesh.IsSubMeshRangeInside(subMesh))
        {
            DrawNodeAlone(nodes, items[i], requestMask);
            ++i;
            continue;
        }
        // Later items must have exactly these channels, since the vertex layout is built from the
        // first mesh alone.
        const uint32_t batchedChannels = mesh.GetChannelMask() & batchMask;
        uint32_t vertexSum = subMesh.vertexCount;
        uint32_t indexSum = firstIndexCount;
        uint32_t batched = 1;
        uint32_t end = i + 1;
        for (; end < batch.count; ++end)
        {
            const RenderNode& next = nodes[items[end].nodeIndex];
            // A static node ends the run here and is picked up by the outer loop, which gives it a
            // static run of its own.
            if (next.staticBatch != 0 || (next.transformType & kMirroredTransform) != 0)
                break;
            const NodeMesh nextMesh = GetNodeMesh(next);
            if (nextMesh.mesh == nullptr || nextMesh.additional != nullptr)
                break;
            if (nextMesh.mesh->m_SubMeshes.empty())
                continue;
            const SubMesh& nextSubMesh = GetClampedSubMesh(*nextMesh.mesh, items[end].subMeshIndex);
            if (nextSubMesh.topology != topology || !CanDynamicBatchMesh(*nextMesh.mesh, batchMask, nextSubMesh.vertexCount, nextSubMesh.baseVertex) ||
                !nextMesh.mesh->IsSubMeshRangeInside(nextSubMesh))
                break;
            // Tested before the sums change, so a refused item leaves them describing just the
            // accepted ones.
            if (vertexSum + nextSubMesh.vertexCount > kDynamicBatchMaxVertices || indexSum + GetRunIndexCount(nextSubMesh) > kDynamicBatchMaxIndices)
                break;
            MeshBuffers nextBuffers;
            if (!GatherNodeBuffers(nextBuffers, nextMesh, requestMask) || nextBuffers.indexBuffer == nullptr)
                break;
            if (!HaveSameBatchedFormats(mesh.m_VertexData, nextMesh.mesh->m_VertexData, batchMask) ||
                (nextMesh.mesh->GetChannelMask() & batchMask) != batchedChannels)
                break;
            vertexSum += nextSubMesh.vertexCount;
            indexSum += GetRunIndexCount(nextSubMesh);
            ++batched;
        }
        // Submeshes with no vertices or no indices pass the checks above, so a whole run can be
        // empty; it is skipped without opening a device batch.
        if (vertexSum == 0 || indexSum == 0)
        {
            i = end;
            continue;
        }
        // Meshes without submeshes lie inside the run but are not counted in batched. If they are
        // all that followed, items[i] is the one drawable item, and drawing it alone avoids a copy
        // that would save no draw call.
        if (batched >= 2)
            DrawDynamicBatch(device, nodes, items, i, end, mesh, requestMask, batchedChannels, vertexSum, indexSum, topology);
        else
            DrawNodeAlone(nodes, items[i], requestMask);
        i = end;
    }
}

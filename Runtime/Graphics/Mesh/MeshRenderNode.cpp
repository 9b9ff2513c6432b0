#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshDrawSteps.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"
#include "Runtime/Utilities/ReferenceTally.h"

// The functions of a mesh render node: they read the node's record, which lives with the render
// loops above the meshes, so this part of the mesh draws is built with the render nodes.

using namespace MeshDrawSteps;

namespace
{
// The wrapper's draw is DrawBuffers with the topology the range carries already: called directly,
// one call less a draw.
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::always_inline]] inline void DrawPreparedMesh(GfxDevice& device, const RenderNode& node, int subMeshIndex, GfxBuffer* indexBuffer,
                                                    const VertexStreamSource* streams, int streamCount, const DrawBuffersRange& range,
                                                    VertexDeclaration* declaration, uint32_t requestedChannels)
{
    if (ShaderPropertySheet* sheet = GetRenderNodeCustomProperties(node, subMeshIndex).sheet)
        device.SetShaderProperties(*sheet);
    device.DrawBuffers(indexBuffer, streams, streamCount, &range, 1, declaration, requestedChannels);
}
}

namespace
{
constexpr uintptr_t kOwnStreamsTag = 1;

// ViewOwnStreams from the node's words that SetMeshRenderNodeData wrote (false when it wrote none
// or the record would not pass): the same checks, of the shared records alone.
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::always_inline]] inline bool ViewOwnStreamsOfNode(OwnStreamsView& view, const RenderNode& node)
{
    if ((node.userData & kOwnStreamsTag) == 0)
        return false;
    view.rendering = reinterpret_cast<const SharedMeshRenderingData*>(node.userData & ~kOwnStreamsTag);
    view.mesh = reinterpret_cast<const SharedMeshData*>(node.batchKey);
    return CompleteOwnStreamsView(view);
}
}

void SetMeshRenderNodeData(RenderNode& node, MeshRenderingData* data)
{
    node.customData = data;
    const bool ownStreams = data != nullptr && data->sharedRenderingData != nullptr && data->additionalSharedRenderingData == nullptr &&
                            data->skinnedVertexBuffer == nullptr;
    static_assert(alignof(SharedMeshRenderingData) > kOwnStreamsTag, "the tag bit is free in the record's address");
    node.userData = ownStreams ? reinterpret_cast<uintptr_t>(data->sharedRenderingData) | kOwnStreamsTag : 0;
    node.batchKey = ownStreams ? reinterpret_cast<uintptr_t>(data->sharedMeshData) : 0;
}

namespace
{
// The common draw of DrawMeshRenderNode (the mesh's own streams, every requested channel present):
// 1 with the call written, -1 when it is the common draw but draws nothing, 0 when it is not.
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::always_inline]] inline int ViewOwnDraw(const RenderNode& node, const MeshRenderingData& data, GfxDevice& device, uint32_t requestedChannels,
                                              int subMeshIndex, MeshNodeDrawCall& draw)
{
    // The streams where the mesh's rendering record holds them: nothing to replace (a skinned
    // buffer) and nothing to add (the default-values stream), so nothing is copied.
    OwnStreamsView view;
    if (__builtin_expect(!(ViewOwnStreamsOfNode(view, node) || (ViewOwnStreams(view, data, 0) && data.skinnedVertexBuffer == nullptr)) ||
                             (requestedChannels & ~view.mesh->GetChannelMask()) != 0,
                         0))
        return 0;
    draw.indexBuffer = view.rendering->GetIndexBuffer();
    draw.declaration = view.format->GetVertexDeclaration(device, requestedChannels);
    if ((draw.indexBuffer == nullptr && view.streamCount == 0) || !SetSubMeshRange(draw.range, *view.mesh, subMeshIndex, device))
        return -1;
    draw.streams = &view.rendering->GetStream(0);
    draw.streamCount = view.streamCount;
    return 1;
}
}

bool GetMeshNodeOwnDraw(const RenderNode* nodes, int nodeIndex, uint32_t requestedChannels, int subMeshIndex, GfxDevice& device,
                        MeshNodeOwnDraw& draw)
{
    const RenderNode& node = nodes[nodeIndex];
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.customData);
    if (data == nullptr || GetRenderNodeCustomProperties(node, subMeshIndex).sheet != nullptr)
        return false;
    // The node's words name its records only when tagged (a call is kept only for tagged words);
    // the call made for them holds.
    if (draw.MadeFor(node.userData, node.batchKey, requestedChannels, subMeshIndex))
        return true;
    const bool drawn = ViewOwnDraw(node, *data, device, requestedChannels, subMeshIndex, draw) > 0;
    const bool named = drawn && (node.userData & kOwnStreamsTag) != 0;
    draw.madeForRendering = named ? node.userData : 0;
    draw.madeForMesh = named ? node.batchKey : 0;
    draw.madeForChannels = requestedChannels;
    draw.madeForSubMesh = subMeshIndex;
    return drawn;
}

void DrawMeshRenderNode(const RenderNode* nodes, int nodeIndex, uint32_t requestedChannels, int subMeshIndex)
{
    const RenderNode& node = nodes[nodeIndex];
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.customData);
    if (data == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The call alone: what a kept draw adds would only be cleared here.
    MeshNodeDrawCall draw;
    const int own = ViewOwnDraw(node, *data, device, requestedChannels, subMeshIndex, draw);
    if (__builtin_expect(own != 0, 1))
    {
        if (own > 0)
            DrawPreparedMesh(device, node, subMeshIndex, draw.indexBuffer, draw.streams, draw.streamCount, draw.range, draw.declaration,
                             requestedChannels);
        return;
    }
    // The same steps as PrepareMeshDrawBuffers otherwise.
    DrawBuffersRange range;
    MeshBuffers buffers;
    if (!PrepareMeshDrawBuffers(buffers, range, device, *data, requestedChannels, subMeshIndex, 0))
        return;
    DrawPreparedMesh(device, node, subMeshIndex, buffers.indexBuffer, buffers.streams, buffers.streamCount, range, buffers.vertexDecl,
                     requestedChannels);
}

void CleanupMeshRenderNode(RenderNode* nodes, int nodeIndex)
{
    if (MeshRenderingData* data = static_cast<MeshRenderingData*>(nodes[nodeIndex].customData))
        data->Release();
}

namespace
{
// The references of the records of nodes[begin .. end) through runs that take them (Retain) or
// give them back.
template<bool Retain>
void RunOverMeshRecords(RenderNode* nodes, int begin, int end)
{
    ReferenceRun<SharedMeshData, Retain> meshes, additionalMeshes;
    ReferenceRun<SharedMeshRenderingData, Retain> renderings, additionalRenderings;
    for (int i = begin; i < end; ++i)
        if (const MeshRenderingData* data = static_cast<const MeshRenderingData*>(nodes[i].customData))
        {
            meshes.Add(data->sharedMeshData);
            renderings.Add(data->sharedRenderingData);
            additionalMeshes.Add(data->additionalSharedMeshData);
            additionalRenderings.Add(data->additionalSharedRenderingData);
        }
}
}

void CleanupMeshRenderNodes(RenderNode* nodes, int begin, int end)
{
    RunOverMeshRecords<false>(nodes, begin, end);
}

void TakeMeshRenderNodeReferences(RenderNode* nodes, int begin, int end)
{
    RunOverMeshRecords<true>(nodes, begin, end);
}

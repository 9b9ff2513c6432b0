/*
 * Draws a mesh on the render thread, either from its own device buffers or, for text on certain
 * renderers, by copying it into the device's dynamic buffer. DrawMeshSubMesh is the base step that
 * DrawMeshWithMatrix repeats under a temporary world matrix and that DrawTextMesh uses on the
 * remaining renderers. Its order matters: upload, take references, prepare buffers and range,
 * draw, release.
 */
#include "Runtime/Graphics/Mesh/MeshDrawRoutines.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Math/Matrix4x4.h"

bool DrawMeshSubMesh(uint32_t channels, Mesh& mesh, int subMesh)
{
    if (!IsGfxDevice() || subMesh < 0)
        return false;
    // Uploaded before Init, so that the record is taken from the mesh as it stands after the
    // upload.
    if ((mesh.GetChangeFlags() & (Mesh::kVertexDataChanged | Mesh::kIndexDataChanged)) != 0)
        mesh.UploadToDevice();
    // Without sub-meshes there is no range to read: nothing is drawn (the preparation refuses it).
    GfxDevice& device = GetGfxDevice();
    MeshRenderingData data;
    MeshRenderingData::Init(data, mesh, nullptr, 0, nullptr, nullptr);
    MeshBuffers buffers;
    DrawBuffersRange range;
    // The counts are tested too: a range with no indices and no vertices must not reach the
    // device.
    const bool drawn = PrepareMeshDrawBuffers(buffers, range, device, data, channels, subMesh, 0) && (range.indexCount != 0 || range.vertexCount != 0);
    if (drawn)
        device.DrawBuffersWrapper(buffers.indexBuffer, range.topology, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDecl, channels);
    // Runs whether or not a draw was made, and after it, since the buffers are plain pointers into
    // what the references keep alive.
    data.Release();
    return drawn;
}

int DrawMeshWithMatrix(uint32_t channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh)
{
    if (!IsGfxDevice())
        return 0;
    GfxDevice& device = GetGfxDevice();
    // Held as a copy, because the next call overwrites the device's matrix.
    const Matrix4x4f saved = device.GetWorldMatrix();
    ApplyObjectToWorldMatrix(matrix, ComputeTransformType(matrix));
    int draws = 0;
    // Only -1 means every sub-mesh; -2, say, is refused by DrawMeshSubMesh and gives 0 draws.
    if (subMesh == -1)
    {
        const int count = int(mesh.GetSubMeshCount());
        for (int i = 0; i < count; ++i)
            draws += DrawMeshSubMesh(channels, mesh, i) ? 1 : 0;
    }
    else
        draws += DrawMeshSubMesh(channels, mesh, subMesh) ? 1 : 0;
    device.SetWorldMatrix(saved);
    return draws;
}

namespace
{
// The bytes of one vertex of a single-stream layout.
uint32_t TextMeshVertexStride(const VertexChannelsInfo& layout)
{
    uint32_t stride = 0;
    // The stride is the furthest channel end: three 4-byte floats at offset 0 and two at offset 16
    // give max(12, 24) = 24. Padding after the last channel is not counted.
    for (const ChannelInfo& channel : layout.channels)
        if (channel.IsPresent())
            stride = std::max(stride, uint32_t(channel.offset) + uint32_t(GetVertexFormatSize(channel.format)) * uint32_t(channel.GetDimension()));
    return stride;
}

// Draws the whole mesh as one triangle list; sub-mesh ranges, base vertices and topologies are not
// read.
bool DrawTextMeshThroughDynamicBuffer(GfxDevice& device, uint32_t channels, const Mesh& mesh, const PredeclaredVertexFormat& format)
{
    const VertexChannelsInfo layout = format.GetLayout();
    const VertexData& vertices = mesh.GetVertexData();
    const uint32_t stride = TextMeshVertexStride(layout);
    // Copied byte for byte: only the record's own single-stream layout can be.
    if (vertices.GetChannels() != layout || vertices.GetData() == nullptr || stride == 0 || vertices.GetStream(0).stride != stride)
        return false;
    const uint32_t vertexCount = mesh.GetVertexCount();
    const uint32_t indexCount = mesh.GetTotalIndexCount();
    const uint32_t indexSize = mesh.GetIndexFormat() == kIndexFormat32 ? 4u : 2u;
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.AcquireChunk(stride, vertexCount, indexSize, indexCount, kDynamicVBOTriangles, chunk))
        return false;
    std::memcpy(chunk.vertexPointer, vertices.GetData(), size_t(vertexCount) * stride);
    // The index width passed to AcquireChunk also sizes this copy: 6 indices take 12 bytes at 16
    // bits, 24 at 32.
    std::memcpy(chunk.indexPointer, mesh.GetIndexBuffer().data(), size_t(indexCount) * indexSize);
    vbo.CommitChunk(chunk, vertexCount, indexCount);
    vbo.SubmitChunk(chunk, format.GetVertexDeclaration(device, channels), nullptr, 0);
    return true;
}
} // namespace

bool DrawTextMesh(uint32_t channels, Mesh& mesh, const PredeclaredVertexFormat& format)
{
    if (!IsGfxDevice() || mesh.GetIndexBuffer().empty())
        return false;
    GfxDevice& device = GetGfxDevice();
    const int renderer = device.GetRenderer();
    // There is no fallback here: a refused layout or chunk returns false without trying the mesh's
    // own buffers.
    if (renderer == kGfxRendererMetal || renderer == 18 || renderer == 23)
        return DrawTextMeshThroughDynamicBuffer(device, channels, mesh, format);
    return DrawMeshSubMesh(channels, mesh, 0);
}

/*
 * Draws geometry that does not come from a mesh's own device buffers. DrawMeshWithPass rebuilds a
 * mesh's CPU data as interleaved vertices and 16-bit indices in the dynamic buffer, one chunk per
 * triangle sub-mesh. The two procedural functions check the device's capabilities, log what is
 * lacking and forward the draw. The functions share no state, and the caller's pass must already
 * be bound.
 */
#include "Runtime/Graphics/Mesh/MeshDrawing.h"
#include <cstdint>
#include <cstring>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// The member order is the memory layout the GPU reads through PositionColorUV0VertexFormat:
// position at byte 0, colour at 12, UV at 16. The assert below checks only the total size, so it
// would not notice two members changing places.
struct ImmediateVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(ImmediateVertex) == 24, "position, colour and UV0 in 24 bytes");
// Vertices 0 to 65535 are what a uint16_t index can name.
constexpr size_t kMaxIndexedVertices = 65536;
}

bool DrawMeshWithPass(const Mesh& mesh)
{
    const size_t vertexCount = mesh.GetVertexCount();
    if (!IsGfxDevice() || vertexCount == 0 || vertexCount > kMaxIndexedVertices)
        return false;
    StrideIterator<const Vector3f> positions = mesh.GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
    StrideIterator<const ColorRGBA32> colors = mesh.GetChannelBegin<ColorRGBA32>(kShaderChannelColor, kVertexFormatColor, 4);
    StrideIterator<const Vector2f> uvs = mesh.GetChannelBegin<Vector2f>(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
    // All three channels are required; one missing ends the draw before any chunk is taken.
    if (positions.IsNull() || colors.IsNull() || uvs.IsNull())
        return false;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    bool drawn = false;
    const bool wide = mesh.GetIndexFormat() == kIndexFormat32;
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        // Other topologies are skipped, not converted, and so are sub-meshes without indices.
        const void* source = subMesh.topology == kPrimitiveTriangles && subMesh.indexCount > 0 ? mesh.GetSubMeshIndexData(s) : nullptr;
        if (source == nullptr)
            continue;
        DynamicVBOChunkHandle chunk;
        if (!vbo.AcquireChunk16(sizeof(ImmediateVertex), uint32_t(vertexCount), subMesh.indexCount, kDynamicVBOTriangles, chunk))
            return drawn;
        ImmediateVertex* out = static_cast<ImmediateVertex*>(chunk.vertexPointer);
        uint16_t* indexData = static_cast<uint16_t*>(chunk.indexPointer);
        // Every chunk gets all the mesh's vertices, because the indices written below count from
        // the start of the mesh.
        for (size_t i = 0; i < vertexCount; ++i)
        {
            const Vector3f& p = positions[i];
            const Vector2f& uv = uvs[i];
            out[i] = ImmediateVertex{p.x, p.y, p.z, colors[i], uv.x, uv.y};
        }
        size_t written = 0;
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            uint32_t index;
            // The source is a byte pointer, so memcpy reads each index without assuming alignment.
            if (wide)
                memcpy(&index, static_cast<const uint8_t*>(source) + 4 * size_t(i), 4);
            else
            {
                uint16_t narrow;
                memcpy(&narrow, static_cast<const uint8_t*>(source) + 2 * size_t(i), 2);
                index = narrow;
            }
            // Added in 64 bits, so index 4294967295 with base 1 becomes 4294967296 and is dropped
            // instead of wrapping to 0. An index that passes the test is at most 65535, so the
            // narrowing loses nothing.
            const uint64_t vertex = uint64_t(index) + subMesh.baseVertex;
            if (vertex < vertexCount)
                indexData[written++] = uint16_t(vertex);
        }
        // Commits the indices kept, which can be fewer than the number acquired.
        vbo.CommitChunk(chunk, uint32_t(vertexCount), uint32_t(written));
        vbo.SubmitChunk(chunk, PositionColorUV0VertexFormat.GetVertexDeclaration(GetGfxDevice()), nullptr, 0);
        drawn = true;
    }
    return drawn;
}

// ---- procedural draws ----------------------------------------------------------------------------

namespace
{
constexpr int kMeshDrawingQuadTopology = 2;
constexpr uint32_t kMeshDrawingInstancingCaps = 0x800u;
constexpr uint32_t kMeshDrawingComputeCaps = 0x4000u;
constexpr int64_t kMeshDrawingIndicesPerQuad = 6;
// Quads the 16-bit shared index buffer holds.
constexpr int64_t kMeshDrawingQuads16 = 16384;
}

bool DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    if (vertexCount < 1 || instanceCount < 1 || !IsGfxDevice())
        return false;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    // A single instance needs no instancing support and passes.
    if (instanceCount >= 2 && (caps.shaderCapsFlags & kMeshDrawingInstancingCaps) == 0)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    if (topology != kMeshDrawingQuadTopology || caps.hasNativeQuads)
    {
        device.DrawProcedural(topology, vertexCount, instanceCount);
        return true;
    }
    // Leftover vertices are ignored: 10 vertices make 2 quads and 12 indices, while 3 make none
    // and return false without an error.
    const int64_t quadCount = vertexCount / 4;
    if (quadCount < 1)
        return false;
    // 16384 quads use 65536 vertices, the most 16-bit indices reach; one quad more needs 32-bit
    // indices.
    if (quadCount > kMeshDrawingQuads16 && !caps.has32BitIndices)
    {
        ErrorString("Too much quads for DrawProcedural (platform does not support 32bits index buffer)");
        return false;
    }
    // In 64 bits: the index count of the largest vertex counts passes the 32-bit range, which no
    // shared buffer holds.
    const int64_t indexCount = quadCount * kMeshDrawingIndicesPerQuad;
    // With 2147483647 vertices there are 536870911 quads and 3221225466 indices, above INT32_MAX,
    // so the device is not asked and the error below is logged. The same test keeps the cast of
    // indexCount in the draw call within range.
    GfxBuffer* indices = indexCount <= INT32_MAX ? device.GetQuadIndexBuffer(int(quadCount)) : nullptr;
    if (indices == nullptr)
    {
        ErrorString("Unable to create ProceduralQuad Index Buffer");
        return false;
    }
    device.DrawProceduralIndexed(indices, 0, int(indexCount), instanceCount);
    return true;
}

bool DrawProceduralIndirect(int topology, GfxBuffer* argsBuffer, uint32_t argsOffset)
{
    if (!IsGfxDevice())
        return false;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const uint32_t needed = kMeshDrawingInstancingCaps | kMeshDrawingComputeCaps;
    // Both bits must be set; having one of the two is refused like having neither.
    if ((caps.shaderCapsFlags & needed) != needed)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return false;
    }
    if (argsBuffer == nullptr)
    {
        ErrorString("Graphics.DrawProceduralIndirect with invalid buffer");
        return false;
    }
    // The counts lie in the arguments buffer, so there is no quad count here to request a shared
    // index buffer with, as DrawProcedural does.
    if (topology == kMeshDrawingQuadTopology && !caps.hasNativeQuads)
    {
        ErrorString("DrawProceduralIndirect can't draw quads if platform does not support quad topology");
        return false;
    }
    GetGfxDevice().DrawProceduralIndirect(topology, argsBuffer, argsOffset);
    return true;
}

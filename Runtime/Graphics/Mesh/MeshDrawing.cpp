#include "Runtime/Graphics/Mesh/MeshDrawing.h"
#include <cstring>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"

namespace
{
struct ImmediateVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(ImmediateVertex) == 24, "position, colour and UV0 in 24 bytes");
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
    if (positions.IsNull() || colors.IsNull() || uvs.IsNull())
        return false;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    bool drawn = false;
    const bool wide = mesh.GetIndexFormat() == kIndexFormat32;
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        const void* source = subMesh.topology == kPrimitiveTriangles && subMesh.indexCount > 0 ? mesh.GetSubMeshIndexData(s) : nullptr;
        if (source == nullptr)
            continue;
        DynamicVBOChunkHandle chunk;
        if (!vbo.AcquireChunk16(sizeof(ImmediateVertex), uint32_t(vertexCount), subMesh.indexCount, kDynamicVBOTriangles, chunk))
            return drawn;
        ImmediateVertex* out = static_cast<ImmediateVertex*>(chunk.vertexPointer);
        uint16_t* indexData = static_cast<uint16_t*>(chunk.indexPointer);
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
            if (wide)
                memcpy(&index, static_cast<const uint8_t*>(source) + 4 * size_t(i), 4);
            else
            {
                uint16_t narrow;
                memcpy(&narrow, static_cast<const uint8_t*>(source) + 2 * size_t(i), 2);
                index = narrow;
            }
            const uint64_t vertex = uint64_t(index) + subMesh.baseVertex;
            if (vertex < vertexCount)
                indexData[written++] = uint16_t(vertex);
        }
        vbo.CommitChunk(chunk, uint32_t(vertexCount), uint32_t(written));
        vbo.SubmitChunk(chunk, PositionColorUV0VertexFormat.GetVertexDeclaration(GetGfxDevice()), nullptr, 0);
        drawn = true;
    }
    return drawn;
}

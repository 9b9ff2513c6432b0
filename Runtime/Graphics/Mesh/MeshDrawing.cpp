#include "Runtime/Graphics/Mesh/MeshDrawing.h"
#include <cstring>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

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
    if (!IsGfxDevice() || vertexCount == 0 || vertexCount > kMaxIndexedVertices || mesh.GetColors().size() != vertexCount ||
        mesh.GetUV0().size() != vertexCount)
        return false;
    const dynamic_array<Vector3f>& positions = mesh.GetPositions();
    const dynamic_array<ColorRGBA32>& colors = mesh.GetColors();
    const dynamic_array<Vector2f>& uvs = mesh.GetUV0();
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    bool drawn = false;
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const std::vector<uint32_t>& triangles = mesh.GetTriangles(s);
        if (triangles.empty())
            continue;
        void* vertexData = nullptr;
        uint16_t* indexData = nullptr;
        if (!vbo.GetChunk(sizeof(ImmediateVertex), int(vertexCount), int(triangles.size()), 0, &vertexData, &indexData))
            return drawn;
        ImmediateVertex* out = static_cast<ImmediateVertex*>(vertexData);
        for (size_t i = 0; i < vertexCount; ++i)
            out[i] = ImmediateVertex{positions[i].x, positions[i].y, positions[i].z, colors[i], uvs[i].x, uvs[i].y};
        size_t written = 0;
        for (uint32_t index : triangles)
            if (index < vertexCount)
                indexData[written++] = uint16_t(index);
        vbo.ReleaseChunk(int(vertexCount), int(written));
        vbo.DrawChunk(kDynamicVBOChannelPosition | kDynamicVBOChannelColor | kDynamicVBOChannelTexCoord0);
        drawn = true;
    }
    return drawn;
}

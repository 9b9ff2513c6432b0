// The mesh's readers over any stored bytes. Input: a mode byte (bit 0: the version-tolerant reader
// over the mesh's own type tree instead of the binary reader; bit 1, with bit 0: the data is in
// the other byte order), then the mesh's data. Whatever is read must be a mesh whose vertex layout
// is sound for its bytes, whose sub-meshes lie inside its index buffer and name only its vertices
// and whose blend shapes index only their own arrays and its vertices; writing it plain and
// reading that again must give the same bytes, and its compressed form, when it has a level, must
// read back as a sound mesh too.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
void CheckWhole(const Mesh& mesh)
{
    const SharedMeshData& shared = mesh.GetSharedMeshData();
    if (shared.m_VertexData.GetLayoutFault() != nullptr)
        abort();
    for (const SubMesh& subMesh : shared.m_SubMeshes)
    {
        if (!shared.IsSubMeshRangeInside(subMesh))
            abort();
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
            if (uint64_t(shared.GetIndex(subMesh.firstByte, i)) + subMesh.baseVertex >= mesh.GetVertexCount())
                abort();
    }
    const BlendShapeData& shapes = mesh.GetBlendShapeData();
    if (shapes.fullWeights.size() != shapes.shapes.size())
        abort();
    for (const MeshBlendShapeChannel& channel : shapes.channels)
        if (channel.frameIndex < 0 || channel.frameCount < 0 || uint64_t(channel.frameIndex) + uint64_t(channel.frameCount) > shapes.shapes.size())
            abort();
    for (const MeshBlendShape& frame : shapes.shapes)
        if (uint64_t(frame.firstVertex) + frame.vertexCount > shapes.vertices.size())
            abort();
    for (const BlendShapeVertex& record : shapes.vertices)
        if (record.index >= mesh.GetVertexCount())
            abort();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mesh* mesh = CreateObject<Mesh>();
    if (!ReadFuzzInputObject(*mesh, data, size))
    {
        DeleteObject(mesh);
        return 0;
    }
    CheckWhole(*mesh);

    // A compressed write quantises the geometry again, so the exact round trip is of the plain form.
    const uint8_t level = mesh->GetMeshCompression();
    if (level != 0)
    {
        std::vector<uint8_t> packed = WriteFuzzObject(*mesh);
        Mesh* unpacked = CreateObject<Mesh>();
        ReadFuzzObject(*unpacked, packed.data(), packed.size(), false, false);
        CheckWhole(*unpacked);
        DeleteObject(unpacked);
        mesh->SetMeshCompression(0);
    }
    std::vector<uint8_t> written = WriteFuzzObject(*mesh);
    Mesh* again = CreateObject<Mesh>();
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    CheckWhole(*again);
    if (again->GetVertexCount() != mesh->GetVertexCount() || again->GetSubMeshCount() != mesh->GetSubMeshCount())
        abort();
    const SharedMeshData& first = mesh->GetSharedMeshData();
    const SharedMeshData& second = again->GetSharedMeshData();
    if (first.m_VertexData.GetChannels() != second.m_VertexData.GetChannels() ||
        first.m_VertexData.GetDataSize() != second.m_VertexData.GetDataSize() ||
        (first.m_VertexData.GetDataSize() > 0 &&
         memcmp(first.m_VertexData.GetData(), second.m_VertexData.GetData(), first.m_VertexData.GetDataSize()) != 0))
        abort();
    if (first.m_IndexFormat != second.m_IndexFormat || first.m_IndexBuffer.size() != second.m_IndexBuffer.size() ||
        (!first.m_IndexBuffer.empty() && memcmp(first.m_IndexBuffer.data(), second.m_IndexBuffer.data(), first.m_IndexBuffer.size()) != 0))
        abort();
    DeleteObject(again);
    DeleteObject(mesh);
    return 0;
}

// The mesh's readers over any stored bytes. Input: a mode byte (bit 0: the version-tolerant reader
// over the mesh's own type tree instead of the binary reader; bit 1, with bit 0: the data is in
// the other byte order), then the mesh's data. Whatever is read must be a mesh whose channels all
// have one entry per vertex and whose triangles name only its vertices, and writing it and reading
// that again must give the same geometry.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
void CheckWhole(const Mesh& mesh)
{
    const size_t n = mesh.GetVertexCount();
    if ((!mesh.GetNormals().empty() && mesh.GetNormals().size() != n) || (!mesh.GetColors().empty() && mesh.GetColors().size() != n) ||
        (!mesh.GetUV0().empty() && mesh.GetUV0().size() != n))
        abort();
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
        for (uint32_t index : mesh.GetTriangles(s))
            if (index >= n)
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

    std::vector<uint8_t> written = WriteFuzzObject(*mesh);
    Mesh* again = CreateObject<Mesh>();
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    CheckWhole(*again);
    if (again->GetVertexCount() != mesh->GetVertexCount() || again->GetSubMeshCount() != mesh->GetSubMeshCount())
        abort();
    if (mesh->GetVertexCount() > 0 &&
        memcmp(again->GetPositions().data(), mesh->GetPositions().data(), mesh->GetVertexCount() * sizeof(Vector3f)) != 0)
        abort();
    for (size_t s = 0; s < mesh->GetSubMeshCount(); ++s)
        if (again->GetTriangles(s) != mesh->GetTriangles(s))
            abort();
    DeleteObject(again);
    DeleteObject(mesh);
    return 0;
}

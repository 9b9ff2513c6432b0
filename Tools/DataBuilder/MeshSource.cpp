#include "Tools/DataBuilder/MeshSource.h"
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/GeneratedAssets.h"

bool MakeMeshFields(const JSONValue& description, const char* name, ClassLayouts& layouts, JSONValue& fields, JSONAllocator& allocator,
                    core::string& error)
{
    GeneratedMesh made;
    if (!MakeMesh(description, made, error))
        return false;
    const ClassLayout* layout = layouts.Of(Mesh::GetTypeStatic());
    if (layout == nullptr)
    {
        error = "the mesh class gives no stored layout";
        return false;
    }
    const size_t vertexCount = made.positions.size() / 3;
    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uvs(kMemTempAlloc);
    MinMaxAABB box;
    for (size_t v = 0; v < vertexCount; ++v)
    {
        positions.push_back(Vector3f(made.positions[v * 3], made.positions[v * 3 + 1], made.positions[v * 3 + 2]));
        box.Encapsulate(positions.back());
    }
    for (size_t v = 0; v + 2 < made.normals.size(); v += 3)
        normals.push_back(Vector3f(made.normals[v], made.normals[v + 1], made.normals[v + 2]));
    for (size_t v = 0; v + 1 < made.uvs.size(); v += 2)
        uvs.push_back(Vector2f(made.uvs[v], made.uvs[v + 1]));
    Mesh* mesh = CreateObject<Mesh>();
    mesh->SetName(name);
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUV0(uvs.data(), uvs.size());
    mesh->SetIndices(0, made.indices.data(), made.indices.size());
    mesh->SetLocalAABB(box.IsValid() ? AABB(box) : AABB::zero);
    const bool decoded = DecodeObjectFields(*mesh, layout->tree, fields, allocator);
    DeleteObject(mesh);
    if (!decoded)
        error = "the mesh's stored data does not fit the mesh layout";
    return decoded;
}

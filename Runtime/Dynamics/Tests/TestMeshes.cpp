/*
 * Builds the cube in local arrays, one face at a time, then copies it into a new mesh as submeshes
 * 0 and 1.
 */
#include "Runtime/Dynamics/Tests/TestMeshes.h"
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"

Mesh* MakeTestCube(const char* name)
{
    // Corners run round each face's edge, so (second - first) x (third - first) points outward: +x
    // for the first face.
    static const int faces[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
    };
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> first, second;
    for (int f = 0; f < 6; ++f)
    {
        // Taken before the face's corners are added: face 2 starts at 8, giving indices 8, 9, 10
        // and 8, 10, 11.
        const uint32_t base = uint32_t(vertices.size());
        for (int c = 0; c < 4; ++c)
            vertices.push_back(Vector3f(float(faces[f][c][0]), float(faces[f][c][1]), float(faces[f][c][2])));
        // Faces 0 to 2 fill submesh 0 and faces 3 to 5 submesh 1, 18 indices each.
        std::vector<uint32_t>& target = f < 3 ? first : second;
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            target.push_back(base + i);
    }
    Mesh* mesh = CreateObject<Mesh>();
    mesh->SetName(name);
    SetMeshVertices(*mesh, vertices.data(), vertices.size());
    SetMeshTriangles(*mesh, 0, first.data(), first.size());
    SetMeshTriangles(*mesh, 1, second.data(), second.size());
    return mesh;
}

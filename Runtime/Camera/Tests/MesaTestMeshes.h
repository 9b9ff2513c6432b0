/*
 * Builds small indexed triangle meshes from formulas, with no asset to load. MakeBall and the two
 * MakeBox forms fill a vertex list and a 16-bit index list and hand both to MakeMesh, which copies
 * them into a new Mesh with one submesh. The using lines at the end bring the function names into
 * the global namespace, while Vertex stays in its own.
 */
#pragma once
// Meshes the Mesa frame tests draw, made in code: a ball and boxes with positions, normals and
// texture coordinates in the channels kMesaTestMeshChannels. Main thread; the caller deletes them.
#include <cmath>
#include <cstdint>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

// MakeMesh writes exactly these channels; a channel added here also needs a Vertex field and a
// line in the copy loop.
constexpr uint32_t kMesaTestMeshChannels = kMeshChannelPosition | kMeshChannelNormal | kMeshChannelTexCoord0;

namespace mesa_test_meshes
{
struct Vertex
{
    Vector3f position;
    Vector3f normal;
    Vector2f uv;
};

inline Mesh* MakeMesh(const char* name, const std::vector<Vertex>& vertices, const std::vector<uint16_t>& triangles)
{
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    mesh->SetName(name);
    mesh->ResizeVertices(uint32_t(vertices.size()), kMesaTestMeshChannels);
    StrideIterator<Vector3f> position = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
    StrideIterator<Vector3f> normal = mesh->GetChannelBegin<Vector3f>(kShaderChannelNormal, kVertexFormatFloat, 3);
    StrideIterator<Vector2f> uv = mesh->GetChannelBegin<Vector2f>(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
    for (size_t v = 0; v < vertices.size(); ++v)
    {
        position[v] = vertices[v].position;
        normal[v] = vertices[v].normal;
        uv[v] = vertices[v].uv;
    }
    mesh->SetChannelsDirty(kMesaTestMeshChannels, false);
    mesh->SetSubMeshCount(1, false);
    // A failed check here does not stop the test, and the mesh is still returned. The indices are
    // 16 bits wide, so they can reach 65536 vertices at most.
    EXPECT_TRUE(mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles, kMeshIndicesSource16Bit, 0));
    mesh->RecalculateBounds();
    return mesh;
}

// A sphere of radius 0.5 in 12 rings of 16 segments (221 vertices: small enough to batch).
inline Mesh* MakeBall()
{
    constexpr int kRings = 12, kSegments = 16;
    std::vector<Vertex> vertices;
    // Both loops include their end value, which gives 13 rows of 17 vertices. Column 16 repeats
    // the positions of column 0 with u = 1 instead of 0, so the texture does not run backwards
    // across the seam.
    for (int r = 0; r <= kRings; ++r)
        for (int s = 0; s <= kSegments; ++s)
        {
            const float theta = float(M_PI) * float(r) / kRings;
            const float phi = 2.0f * float(M_PI) * float(s) / kSegments;
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            vertices.push_back({n * 0.5f, n, Vector2f(float(s) / kSegments, float(r) / kRings)});
        }
    std::vector<uint16_t> triangles;
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s)
        {
            // b lies one ring below a, 17 vertices further on: r = 1, s = 2 gives a = 19 and b =
            // 36.
            const uint16_t a = uint16_t(r * (kSegments + 1) + s), b = uint16_t(a + kSegments + 1);
            triangles.insert(triangles.end(), {a, uint16_t(a + 1), b, uint16_t(a + 1), uint16_t(b + 1), b});
        }
    return MakeMesh("Ball", vertices, triangles);
}

// A box of the half sizes, four vertices a face with the face's normal.
inline Mesh* MakeBox(const Vector3f& half)
{
    std::vector<Vertex> vertices;
    std::vector<uint16_t> triangles;
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f})
        {
            const Vector3f n = axes[axis] * sign;
            const Vector3f u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            const uint16_t first = uint16_t(vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            // For the +x face of half sizes (1, 2, 3), corner (-1, -1) is (1, -1, -1) before
            // scaling and (1, -2, -3) after it, with texture coordinate (0, 0).
            for (const auto& c : corners)
                vertices.push_back({Scale(n + u * c[0] + v * c[1], half), n, Vector2f(c[0] * 0.5f + 0.5f, c[1] * 0.5f + 0.5f)});
            triangles.insert(triangles.end(), {first, uint16_t(first + 1), uint16_t(first + 2), first, uint16_t(first + 2), uint16_t(first + 3)});
        }
    return MakeMesh("Box", vertices, triangles);
}
inline Mesh* MakeBox(float half)
{
    return MakeBox(Vector3f(half, half, half));
}
}
using mesa_test_meshes::MakeBall;
using mesa_test_meshes::MakeBox;
using mesa_test_meshes::MakeMesh;

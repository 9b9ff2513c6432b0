#pragma once
// Tests' short ways to fill a mesh and read it back as plain arrays: positions, normals, 8-bit
// colours and the first UV set through the mesh's own cursors and resizes, triangle lists through
// SetIndices and GetTriangles. Indices are taken unchecked (as tests of faulty meshes need) and
// widen the index format when a value does not fit 16 bits.
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"

inline dynamic_array<Vector3f> MeshPositions(const Mesh& mesh)
{
    dynamic_array<Vector3f> out(kMemTempAlloc);
    if (mesh.HasChannel(kShaderChannelVertex) && mesh.HasVertexData())
    {
        out.resize_initialized(mesh.GetVertexCount(), Vector3f(0, 0, 0));
        mesh.ExtractVertices(out.data());
    }
    return out;
}

template<class T>
dynamic_array<T> MeshChannelValues(const Mesh& mesh, int channel, int format, int dimension)
{
    dynamic_array<T> out(kMemTempAlloc);
    StrideIterator<const T> at = mesh.GetChannelBegin<T>(channel, format, dimension);
    if (at.IsNull())
        return out;
    for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v)
        out.push_back(at[v]);
    return out;
}

inline dynamic_array<Vector3f> MeshNormals(const Mesh& mesh)
{
    return MeshChannelValues<Vector3f>(mesh, kShaderChannelNormal, kVertexFormatFloat, 3);
}
inline dynamic_array<ColorRGBA32> MeshColors(const Mesh& mesh)
{
    return MeshChannelValues<ColorRGBA32>(mesh, kShaderChannelColor, kVertexFormatColor, 4);
}
inline dynamic_array<Vector2f> MeshUV0(const Mesh& mesh)
{
    return MeshChannelValues<Vector2f>(mesh, kShaderChannelTexCoord0, kVertexFormatFloat, 2);
}

// One sub-mesh's triangles with its base vertex added.
inline std::vector<uint32_t> MeshTriangles(const Mesh& mesh, size_t subMesh)
{
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    mesh.GetTriangles(triangles, subMesh, true);
    return std::vector<uint32_t>(triangles.begin(), triangles.end());
}

// count vertices of the mask's channels, positions from the array, the rest zero.
inline void SetMeshVertices(Mesh& mesh, const Vector3f* positions, size_t count, uint32_t channels = kMeshChannelPosition)
{
    mesh.ResizeVertices(uint32_t(count), channels);
    StrideIterator<Vector3f> at = mesh.GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
    for (size_t v = 0; v < count; ++v)
        at[v] = positions[v];
    mesh.SetChannelsDirty(channels, false);
}

template<class T>
bool SetMeshChannel(Mesh& mesh, int channel, int format, int dimension, const T* values, size_t count)
{
    if (count != mesh.GetVertexCount())
        return false;
    mesh.AddVertexChannels(1u << channel);
    StrideIterator<T> at = mesh.GetChannelBegin<T>(channel, format, dimension);
    for (size_t v = 0; v < count; ++v)
        at[v] = values[v];
    mesh.SetChannelsDirty(1u << channel, false);
    return true;
}

inline bool SetMeshNormals(Mesh& mesh, const Vector3f* normals, size_t count)
{
    return SetMeshChannel(mesh, kShaderChannelNormal, kVertexFormatFloat, 3, normals, count);
}
inline bool SetMeshColors(Mesh& mesh, const ColorRGBA32* colors, size_t count)
{
    return SetMeshChannel(mesh, kShaderChannelColor, kVertexFormatColor, 4, colors, count);
}
inline bool SetMeshUV0(Mesh& mesh, const Vector2f* uvs, size_t count)
{
    return SetMeshChannel(mesh, kShaderChannelTexCoord0, kVertexFormatFloat, 2, uvs, count);
}

// Positions, colours and UVs of count vertices (the position + colour + UV0 layout).
inline void SetMeshVertexData(Mesh& mesh, const Vector3f* positions, const ColorRGBA32* colors, const Vector2f* uvs, size_t count)
{
    SetMeshVertices(mesh, positions, count, kMeshChannelsPositionColorUV0);
    SetMeshColors(mesh, colors, count);
    SetMeshUV0(mesh, uvs, count);
}

// Sets sub-mesh subMesh's triangle list (adding sub-meshes up to it), indices unchecked.
template<class Index>
void SetMeshTriangles(Mesh& mesh, size_t subMesh, const Index* indices, size_t count)
{
    if (subMesh >= mesh.GetSubMeshCount())
        mesh.SetSubMeshCount(subMesh + 1, false);
    std::vector<uint32_t> wide(indices, indices + count);
    for (uint32_t index : wide)
        if (index > 0xFFFF)
            mesh.SetIndexFormat(kIndexFormat32);
    mesh.SetIndices(wide.data(), uint32_t(count), uint32_t(subMesh), kPrimitiveTriangles, kMeshIndicesDontCheckRange, 0);
}

// A new octahedron of the radius about the origin with outward unit normals, its eight triangles
// one sub-mesh: the smallest closed ball, few enough vertices for any batch to combine.
inline Mesh* MakeOctahedronMesh(float radius)
{
    const Vector3f points[6] = {{radius, 0, 0}, {-radius, 0, 0}, {0, radius, 0}, {0, -radius, 0}, {0, 0, radius}, {0, 0, -radius}};
    const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const uint32_t triangles[24] = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    SetMeshVertices(*mesh, points, 6, kMeshChannelPosition | kMeshChannelNormal);
    SetMeshNormals(*mesh, normals, 6);
    SetMeshTriangles(*mesh, 0, triangles, 24);
    return mesh;
}

// A new mesh of count one-triangle sub-meshes over 3 x count vertices: sub-mesh i draws vertices
// 3i to 3i + 2, its indices starting at byte 6i.
inline Mesh* MakeOneTriangleSubMeshesMesh(uint32_t count)
{
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    std::vector<Vector3f> positions(3 * count);
    for (uint32_t i = 0; i < 3 * count; ++i)
        positions[i] = Vector3f(float(i % 3), float(i / 3), 0.0f);
    SetMeshVertices(*mesh, positions.data(), 3 * count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t triangle[] = {3 * i, 3 * i + 1, 3 * i + 2};
        SetMeshTriangles(*mesh, i, triangle, 3);
    }
    return mesh;
}

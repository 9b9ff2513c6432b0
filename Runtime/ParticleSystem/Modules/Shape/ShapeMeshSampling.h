#pragma once
// Points on a mesh-like source for one spawn batch: on vertices, on triangle edges or on triangle
// surfaces, picked from the shape's prepared tables. Included by the shape sources only.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rand.h"

class ShapeModule;
class ShapeTextureSampler;
class SharedMeshData;

// Pointer and stride of the four vertex channels the samplers read; a stride of 0 makes every
// vertex read the one constant value. Colours are four floats or four bytes, as floatColors says.
struct MeshVertexChannels
{
    const uint8_t* positions = nullptr;
    uint32_t positionStride = 0;
    const uint8_t* normals = nullptr;
    uint32_t normalStride = 0;
    const uint8_t* uvs = nullptr;
    uint32_t uvStride = 0;
    const uint8_t* colors = nullptr;
    uint32_t colorStride = 0;
    bool floatColors = false;

    // The views into data's vertex channels, with the constants for the absent ones (normal
    // (0, 0, 1), texture coordinate (0, 0), white); useColors off reads white too.
    static MeshVertexChannels FromMesh(const SharedMeshData& data, int uvSet, bool useColors);
};

// Four sampled points (one per lane): position, normal and colour.
struct MeshSamples
{
    float px[4], py[4], pz[4];
    float nx[4], ny[4], nz[4];
    ColorRGBA32 color[4];
};

// The three placements; each pushes the points along their normals by the module's offset and,
// with a sampler, multiplies the colours by the texels at the wrapped texture coordinates.
// Draws come from random (the module's own generator); the module's tables are only read.
void SampleMeshVertices(const ShapeModule& shape, Random4& random, const MeshVertexChannels& channels, const ShapeTextureSampler* sampler,
    MeshSamples& out);
void SampleMeshEdges(const ShapeModule& shape, Random4& random, const MeshVertexChannels& channels, const ShapeTextureSampler* sampler,
    MeshSamples& out);
void SampleMeshTriangles(const ShapeModule& shape, Random4& random, const MeshVertexChannels& channels, const ShapeTextureSampler* sampler,
    MeshSamples& out);

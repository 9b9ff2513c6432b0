#pragma once
// One range of a mesh's index buffer drawn with one topology, with the vertex range and bounds of
// the vertices its indices name. The two converted words are written by the upload for quads and
// strips: where that sub-mesh's triangle list lies in the uploaded index buffer. Plain data.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"

enum MeshTopology : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5
};

enum MeshIndexFormat : int32_t
{
    kIndexFormat16 = 0,
    kIndexFormat32 = 1
};

inline uint32_t GetIndexFormatSize(int32_t format)
{
    return format == kIndexFormat32 ? 4u : 2u;
}

struct SubMesh
{
    uint32_t convertedFirstByte = 0;
    uint32_t convertedIndexCount = 0;
    AABB localAABB = AABB::zero;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kPrimitiveTriangles;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;

    static const char* GetTypeString() { return "SubMesh"; }
    // The stored fields in their stored order; the converted words are not stored.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

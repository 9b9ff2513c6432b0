#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Matrix4x4.h"

struct BlendShapeData;
class SharedMeshData;

// One CPU skin of a mesh's stream 0 (position, then normal and tangent when present, packed):
// what the job reads (source, influences, pose, blend-shape weights) and where it writes. The
// record and its matrix and weight areas are one 64-byte aligned block; it lives until its last
// reference is released. The fields are written on the main thread before the job is scheduled;
// the job only reads them and writes the destination.
struct SkinJobData
{
    // Written by a device geometry job before it runs the skin; zero otherwise.
    void* mappedVertices;
    void* mappedIndices;
    uint32_t mappedVertexBytes;
    uint32_t mappedIndexBytes;
    const uint8_t* source;
    uint8_t* destination;
    int32_t stride;
    const void* influences;
    int32_t bonesPerVertex;
    int32_t boneCount;
    int32_t vertexCount;
    bool hasNormals;
    bool hasTangents;
    Matrix4x4f* pose;
    float* blendShapeWeights;
    int32_t blendShapeWeightCount;
    const BlendShapeData* blendShapes;
    JobFence matrixFence;
    bool releaseAfterJob;
    SharedMeshData* meshData;
    std::atomic<int32_t> referenceCount;

    // max(matrixCount, 1) matrices and weightCount weights after the header, everything else
    // zero; null when the memory is not there.
    static SkinJobData* Create(int matrixCount, int weightCount);
    void Retain() { referenceCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release frees the block (and drops the mesh data it holds).
    void Release();
};

// Blend shapes, then bones, from source into destination; a record with neither copies the
// source. Waits for the matrix fence first. Nothing without a destination.
void ApplySkinning(SkinJobData& data);
// The vectorised kernels over packed records; false (nothing written) for a layout they do not
// take (tangents without normals). A bones-per-vertex value other than 1, 2 or 4 is taken and
// writes nothing.
bool SkinVerticesVectorized(const SkinJobData& data);
// The same skin stepping by the record's stride: the channels the record names are skinned and
// the rest of each vertex (a tangent without normals) is carried over unchanged. The last vertex
// goes through stack copies, so no access reaches past either buffer's end.
void SkinVerticesGeneric(const SkinJobData& data);
// A device geometry job's body: the mapped vertices become the destination, then ApplySkinning;
// the record is released when it asks for it.
void SkinGeometryJob(SkinJobData& data);

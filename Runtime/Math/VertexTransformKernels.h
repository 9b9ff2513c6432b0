#pragma once
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"

// Loops over whole vertex buffers: bone-matrix chains, interleaved vertex streams transformed by
// one matrix, position-and-UV vertices expanded with one colour, and skinning with one, two or
// four bone influences. Pure functions over caller-owned memory: any thread. Nothing is checked:
// indices must lie inside the palette and ranges must hold whole records. Each kernel reads only
// the records it transforms, writes exactly the packed output bytes, and does nothing for an
// empty range.

// output[i] = base × first[i] × second[i], count >= 1.
void MultiplyMatrixArrayWithBase(const Matrix4x4f& base, const Matrix4x4f* first, const Matrix4x4f* second, Matrix4x4f* output, int count);

// (input begin, input end, extra input, matrix, output, stride): reads the channel floats at the
// start of each stride-sized record and the extra bytes from the extra stream (same stride);
// writes the transformed channels and the extra bytes tightly packed.
typedef void (*TransformVerticesStridedFunction)(const void* inBegin, const void* inEnd, const void* extraIn, const Matrix4x4f& m, void* out, int stride);

enum VertexChannelSet
{
    kChannelsPosition = 0,
    kChannelsPositionNormal = 1,
    kChannelsPositionNormalTangent = 2,
    kVertexChannelSetCount = 3
};
constexpr int kMaxStridedExtraBytes = 20;

// Row: channel set; column: extra bytes / 4 (0 to 20 bytes).
extern const TransformVerticesStridedFunction TransformVerticesStrided[kVertexChannelSetCount][kMaxStridedExtraBytes / 4 + 1];

// 20-byte input records: position (3 floats), uv (2 floats). The normal (−column 2) and tangent
// (column 0, w = −1) are the same for every vertex.
void TransformPositionUV(const void* inBegin, const void* inEnd, const Matrix4x4f& m, void* out, uint32_t color);
void TransformPositionUVNormal(const void* inBegin, const void* inEnd, const Matrix4x4f& m, void* out, uint32_t color);
void TransformPositionUVNormalTangent(const void* inBegin, const void* inEnd, const Matrix4x4f& m, void* out, uint32_t color);

struct BoneWeights2
{
    float weight[2];
    int32_t boneIndex[2];
};

// Four influences of one vertex: the layout the blend channels hold (four float weights, then
// four 32-bit bone indices), and the mesh's stored form of older versions.
struct BoneWeights4
{
    float weight[4];
    int32_t boneIndex[4];

    static const char* GetTypeString() { return "BoneWeights4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int k = 0; k < 4; ++k)
            transfer.Transfer(weight[k], kWeights[k]);
        for (int k = 0; k < 4; ++k)
            transfer.Transfer(boneIndex[k], kBones[k]);
    }
};
static_assert(sizeof(BoneWeights4) == 32, "four weights and four indices");

// (palette, input begin, input end, influences, output); input and output tightly packed in the
// channel set (12, 24 or 40 bytes per vertex); weights are used as given.
void SkinPositions1(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const uint32_t* influences, void* out);
void SkinPositionsNormals1(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const uint32_t* influences, void* out);
void SkinPositionsNormalsTangents1(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const uint32_t* influences, void* out);
void SkinPositions2(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const BoneWeights2* influences, void* out);
void SkinPositionsNormals2(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const BoneWeights2* influences, void* out);
void SkinPositionsNormalsTangents2(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const BoneWeights2* influences, void* out);
void SkinPositions4(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const BoneWeights4* influences, void* out);
void SkinPositionsNormals4(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const BoneWeights4* influences, void* out);
void SkinPositionsNormalsTangents4(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const BoneWeights4* influences, void* out);

// The nine skinning loops by influence kind (row: 1, 2, 4 bones; their influence records are a
// 32-bit index, BoneWeights2, BoneWeights4) and channel set, over the four-wide body of the build's
// architecture (the functions above), and over the scalar body for the tests that hold the bodies
// equal. Same operations in the same order: the same bytes out.
typedef void (*SkinKernelFunction)(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const void* influences, void* out);
extern const SkinKernelFunction SkinVerticesVectorizedKernel[3][kVertexChannelSetCount];
extern const SkinKernelFunction SkinVerticesScalarKernel[3][kVertexChannelSetCount];

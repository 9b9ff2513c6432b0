#pragma once
#include <cstdint>

class Matrix4x4f;

// Option bits of the batch transform's flags word (its high 32 bits are a colour written as is).
enum BatchVertexFlags : uint32_t
{
    kBatchSourceNormals = 1u << 0,
    kBatchSourceTangents = 1u << 1,
    kBatchGenerateNormal = 1u << 2,
    kBatchWriteColor = 1u << 3,
    kBatchPadding = 1u << 4,
    kBatchGenerateTangent = 1u << 5,
    kBatchInverseTransposeNormals = 1u << 6,
    kBatchNegativeGenerated = 1u << 7,
    kBatchFlipX = 1u << 8,
    kBatchFlipY = 1u << 9
};

// The bytes of one output vertex for the flags and copy bytes: position 12, normal 12, tangent
// 16, colour 4, the copied whole words, padding 8, each only when present.
uint32_t GetBatchVertexSize(uint64_t flags, uint32_t copyBytes);

// Writes vertexCount tightly packed vertices of the batch layout to destination: positions (and
// normals and tangents when the source has them, at 12 and after) read from source every stride1
// bytes and transformed by matrix (its first and second columns negated for the flips; normals
// by the upper 3x3 or its inverse transpose; tangents by the upper 3x3, w kept), a generated
// normal or tangent, the colour, copyBytes / 4 words read from second every stride2 bytes (none
// when second is null) and 8 zero bytes, as the flags ask. Pure over caller memory: any thread.
void TransformBatchVertices(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, uint32_t stride1,
                            const void* second, uint32_t stride2, uint32_t copyBytes, uint64_t flags);

#pragma once
#include <cstdint>

class Matrix4x4f;
class VertexData;

// The geometry routines of dynamic batching, shared by the device's batcher and the mesh
// multi-draw: index copies rebased onto a batch, vertex copies transformed into a batch, and the
// test that marks a vertex layout as one the batcher can copy. Pure over caller memory: any thread.

// Copies count 16-bit indices read at source + sourceByteOffset to destination, each moved from
// sourceBase onto destinationBase (arithmetic modulo 65,536). With stitch (triangle strips) and a
// non-zero destinationBase, two degenerate indices first join the strip to the one before it (the
// index just before destination, then the first moved index), and an odd count repeats the last
// index so that the next strip keeps its winding. Returns the indices written.
uint32_t CopyIndicesWithOffset(uint16_t* destination, const uint16_t* source, uint32_t sourceByteOffset, uint32_t count, uint32_t sourceBase,
                               uint32_t destinationBase, bool stitch);
// The number CopyIndicesWithOffset writes for the same arguments.
uint32_t CountIndicesWithOffset(uint32_t count, uint32_t destinationBase, bool stitch);

// The packed source layout of a batched mesh: byte offset of its first copied channel (bits
// 0-31), the bytes copied per vertex (32-39), their stream's stride (40-47), stream 0's stride
// (48-55).
inline uint64_t PackBatchSourceLayout(uint32_t copyOffset, uint32_t copyBytes, uint32_t copyStride, uint32_t stride0)
{
    return uint64_t(copyOffset) | uint64_t(copyBytes & 0xFF) << 32 | uint64_t(copyStride & 0xFF) << 40 | uint64_t(stride0 & 0xFF) << 48;
}
inline uint32_t GetBatchCopyBytes(uint64_t packedLayout) { return uint32_t(packedLayout >> 32) & 0xFF; }

// Where the copied channels from colour upward (among channels) lie in a mesh's vertices: the first
// one's stream offset plus its offset gives the copy offset, its stream's stride the copy stride,
// and the bytes are summed over all of them (PackBatchSourceLayout).
uint64_t GetBatchSourceLayout(const VertexData& vertexData, uint32_t channels);
// The channels a copy fills in that the source lacks: normal, tangent and colour among those
// requested, and texture coordinate 0 when the source has none and a texture coordinate it lacks
// is requested.
uint32_t GetBatchMissingChannels(uint32_t requestedChannels, uint32_t sourceChannels);
// The batch transform's option bits (TransformBatchVertices.h) for the source's normals and
// tangents and the missing channels it generates.
uint32_t GetBatchCopyFlags(uint32_t sourceChannels, uint32_t missingChannels);

// Writes vertexCount batch vertices from vertexData (starting at firstVertex) to destination,
// positions, normals and tangents transformed by matrix: the flags word's bits are the batch
// transform's (TransformBatchVertices.h), extraWord its colour. Returns vertexCount.
uint32_t CopyBatchVertices(void* destination, const Matrix4x4f& matrix, const uint8_t* vertexData, uint32_t firstVertex, uint32_t vertexCount,
                           uint64_t packedLayout, uint32_t flagsWord, uint32_t extraWord);

// A layout the batcher copies: position, normal and tangent (those present) as 3, 3 and 4 floats
// packed from byte 0 of stream 0, then the present colour and texture-coordinate channels packed
// after each other in stream 0 with a byte size that is a multiple of 4.
bool IsDynamicBatchVertexLayout(const VertexData& vertexData);

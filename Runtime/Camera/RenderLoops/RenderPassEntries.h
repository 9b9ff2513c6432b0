#pragma once
#include <cstdint>
#include <cstring>
#include "Runtime/Camera/RenderNode.h"

class Shader;

// The 64-bit key the depth and replacement passes order their entries by, built per object from
// its render node, material and a float sort value (bit 0 least significant):
//   0-15  the node's mesh identifier, low 16 bits
//   16-23 the node's first submesh, low 8 bits
//   24-31 bits 1-8 of the material's instance ID
//   32-41 the top 10 bits of the sort value's bit pattern (sign, exponent, first mantissa bit)
//   42-55 the mesh identifier's low 14 bits for a statically batched node (submesh count not 0),
//         else 0x3FFF
//   56-63 the subshader index, low 8 bits
// Sort values are view-space z or loop sort distances, negative in front of a perspective camera
// and more negative farther away, so ascending keys draw the nearer buckets first.
typedef uint64_t DrawSortKey;

inline DrawSortKey MakeDrawSortKey(const RenderNode& node, int32_t materialInstanceID, float sortValue, int subShader)
{
    uint32_t valueBits;
    std::memcpy(&valueBits, &sortValue, sizeof(valueBits));
    const uint64_t mesh = node.meshHandle;
    const uint64_t batchedMesh = node.subMeshCount != 0 ? (mesh & 0x3FFFu) : 0x3FFFu;
    return (mesh & 0xFFFFu) | (uint64_t(node.firstSubMesh & 0xFFu) << 16) |
           (uint64_t((uint32_t(materialInstanceID) >> 1) & 0xFFu) << 24) | (uint64_t(valueBits >> 22) << 32) |
           (batchedMesh << 42) | (uint64_t(uint32_t(subShader) & 0xFFu) << 56);
}

// One object of a depth pass: what its job draws, ordered by key and then material index.
struct DepthPassEntry
{
    DrawSortKey sortKey;
    uint32_t nodeIndex;
    int32_t subShader;
    // The replacement shader when the pass has one, else the material's shader.
    Shader* shader;
    int32_t materialIndex;
};

// One object of a replacement pass, with the node's words its order reads.
struct ReplacementPassEntry
{
    DrawSortKey sortKey;
    uint32_t nodeIndex;
    // The replacement shader's subshader.
    int32_t subShader;
    Shader* shader;
    int32_t materialIndex;
    float lodFade;
    int32_t sortingValue;
    uint32_t sortingGroup;
    uint16_t priority;
};

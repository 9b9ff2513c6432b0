#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;

// Vertex channels of a dynamic-buffer draw, as bits of its vertex declaration.
enum DynamicVBOChannel : uint32_t
{
    kDynamicVBOChannelPosition = 1u << 0,
    kDynamicVBOChannelColor = 1u << 2,
    kDynamicVBOChannelTexCoord0 = 1u << 3
};

// The space handed out for one chunk: stride-sized vertices and 16-bit indices. Valid from
// GetChunk until ReleaseChunk; vertexCount and indexCount are what the writer filled.
struct DynamicVBOChunkHandle
{
    uint8_t* vertexData = nullptr;
    uint16_t* indexData = nullptr;
    uint32_t stride = 0;
    uint32_t maxVertices = 0;
    uint32_t maxIndices = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};

// Per-frame geometry written by the CPU and drawn at once (GUI quads, immediate draws). One
// chunk is open at a time: GetChunk, write, ReleaseChunk with the counts written, DrawChunk. The
// storage is one CPU buffer reused by every chunk, so a draw costs no allocation once the buffer
// has grown to the largest chunk; the device's DrawDynamicChunk sees the bytes and discards them.
// Main thread only.
class DynamicVBO
{
public:
    explicit DynamicVBO(GfxDevice& device);
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // False (nothing handed out) for a zero stride or count, a chunk larger than the buffer may
    // grow to, or while another chunk is open.
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, DynamicVBOChunkHandle& chunk);
    // Counts above what was asked for are cut to it.
    void ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t vertexCount, uint32_t indexCount);
    void DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask);

    static constexpr uint32_t kMaxChunkBytes = 16u << 20;

private:
    GfxDevice& m_Device;
    dynamic_array<uint8_t, 16> m_Vertices;
    dynamic_array<uint16_t> m_Indices;
    bool m_ChunkOpen;
};

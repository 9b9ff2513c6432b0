#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;
struct GfxBuffer;

// The streaming geometry buffer of a device that has no buffer of its own kind: chunks are written
// into CPU memory and, at DrawChunk, into a vertex and an index buffer of the device (grown when a
// chunk needs more), then drawn through the device's DrawBuffers with the declaration of the
// chunk's channels. Buffer mode 1 replaces the buffers' contents per chunk; the sizes give the
// initial capacities (0: made on first use). Used on the device's thread.
class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, int bufferMode, size_t vertexBufferSize, size_t indexBufferSize);
    ~GenericDynamicVBO() override;
    GenericDynamicVBO(const GenericDynamicVBO&) = delete;
    GenericDynamicVBO& operator=(const GenericDynamicVBO&) = delete;

    bool GetChunk(size_t vertexStride, int maxVertices, int maxIndices, int topology, void** outVertices, uint16_t** outIndices) override;
    void ReleaseChunk(int vertexCount, int indexCount) override;
    void DrawChunk(uint32_t channels) override;
    void NewFrame(uint32_t frameIndex) override;

    GfxBuffer* GetVertexBuffer() const { return m_VertexBuffer; }
    GfxBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    int GetDrawnChunkCount() const { return m_DrawnChunks; }

private:
    GfxBuffer* EnsureBuffer(GfxBuffer* buffer, uint32_t target, size_t size);

    GfxDevice& m_Device;
    int m_BufferMode;
    GfxBuffer* m_VertexBuffer = nullptr;
    GfxBuffer* m_IndexBuffer = nullptr;
    size_t m_VertexCapacity;
    size_t m_IndexCapacity;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    size_t m_Stride = 0;
    int m_Topology = 0;
    int m_MaxVertices = 0;
    int m_MaxIndices = 0;
    int m_VertexCount = 0;
    int m_IndexCount = 0;
    bool m_ChunkOpen = false;
    bool m_ChunkReady = false;
    int m_DrawnChunks = 0;
};

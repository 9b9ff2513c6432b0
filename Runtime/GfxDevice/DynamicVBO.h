#pragma once
#include <cstddef>
#include <cstdint>

// Vertex channels of a dynamic-buffer draw, as bits of its channel mask.
enum DynamicVBOChannel : uint32_t
{
    kDynamicVBOChannelPosition = 1u << 0,
    kDynamicVBOChannelColor = 1u << 2,
    kDynamicVBOChannelTexCoord0 = 1u << 3
};

// The per-frame streaming geometry buffer a device makes (GfxDevice::CreateDynamicVBO): callers
// take a chunk, write vertices and indices into it, release it with the counts they wrote and
// draw it. NewFrame starts the next frame's ring position. Used on the device's thread.
class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;
    // Write pointers for up to maxVertices vertices of the stride and maxIndices 16-bit indices;
    // false when the chunk cannot be had.
    virtual bool GetChunk(size_t vertexStride, int maxVertices, int maxIndices, int topology, void** outVertices, uint16_t** outIndices) = 0;
    virtual void ReleaseChunk(int vertexCount, int indexCount) = 0;
    virtual void DrawChunk(uint32_t channels) = 0;
    virtual void NewFrame(uint32_t frameIndex) = 0;
};

// The frame value of the mesh module: advanced once per rendered frame by the device's end-of-frame
// maintenance and handed to NewDynamicVBOFrame. Main thread.
uint32_t GetMeshFrameIndex();
void AdvanceMeshFrameIndex();

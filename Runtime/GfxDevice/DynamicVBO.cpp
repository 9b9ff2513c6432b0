#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"

DynamicVBO::DynamicVBO(GfxDevice& device)
    : m_Device(device), m_Vertices(kMemGfxDevice), m_Indices(kMemGfxDevice), m_ChunkOpen(false)
{
}

bool DynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, DynamicVBOChunkHandle& chunk)
{
    chunk = DynamicVBOChunkHandle();
    if (m_ChunkOpen || stride == 0 || maxVertices == 0)
        return false;
    const uint64_t vertexBytes = uint64_t(stride) * maxVertices;
    const uint64_t indexBytes = uint64_t(maxIndices) * sizeof(uint16_t);
    if (vertexBytes > kMaxChunkBytes || indexBytes > kMaxChunkBytes)
        return false;
    if (m_Vertices.size() < vertexBytes)
        m_Vertices.resize_uninitialized(size_t(vertexBytes));
    if (m_Indices.size() < maxIndices)
        m_Indices.resize_uninitialized(maxIndices);
    chunk.vertexData = m_Vertices.data();
    chunk.indexData = maxIndices != 0 ? m_Indices.data() : nullptr;
    chunk.stride = stride;
    chunk.maxVertices = maxVertices;
    chunk.maxIndices = maxIndices;
    m_ChunkOpen = true;
    return true;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t vertexCount, uint32_t indexCount)
{
    chunk.vertexCount = vertexCount < chunk.maxVertices ? vertexCount : chunk.maxVertices;
    chunk.indexCount = indexCount < chunk.maxIndices ? indexCount : chunk.maxIndices;
    m_ChunkOpen = false;
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask)
{
    if (chunk.vertexData == nullptr || chunk.vertexCount == 0)
        return;
    m_Device.DrawDynamicChunk(chunk, channelMask);
}

#include "Runtime/Graphics/Mesh/GenericDynamicVBO.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// A chunk of more than this many bytes is refused rather than grown into.
constexpr size_t kMaxChunkBytes = size_t(64) << 20;
}

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int bufferMode, size_t vertexBufferSize, size_t indexBufferSize)
    : m_Device(device), m_BufferMode(bufferMode), m_VertexCapacity(vertexBufferSize), m_IndexCapacity(indexBufferSize)
{
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    if (m_VertexBuffer != nullptr)
        m_Device.DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer != nullptr)
        m_Device.DeleteBuffer(m_IndexBuffer);
}

bool GenericDynamicVBO::GetChunk(size_t vertexStride, int maxVertices, int maxIndices, int topology, void** outVertices, uint16_t** outIndices)
{
    if (m_ChunkOpen || maxVertices < 0 || maxIndices < 0 || vertexStride == 0 || outVertices == nullptr)
        return false;
    const size_t vertexBytes = vertexStride * size_t(maxVertices);
    if (size_t(maxVertices) > kMaxChunkBytes / vertexStride || size_t(maxIndices) * 2 > kMaxChunkBytes)
    {
        ErrorString("DynamicVBO: a chunk of more than 64 MB was refused");
        return false;
    }
    m_Vertices.resize(std::max<size_t>(vertexBytes, 1));
    m_Indices.resize(std::max(maxIndices, 1));
    m_Stride = vertexStride;
    m_Topology = topology;
    m_MaxVertices = maxVertices;
    m_MaxIndices = maxIndices;
    m_ChunkOpen = true;
    m_ChunkReady = false;
    *outVertices = m_Vertices.data();
    if (outIndices != nullptr)
        *outIndices = maxIndices > 0 ? m_Indices.data() : nullptr;
    return true;
}

void GenericDynamicVBO::ReleaseChunk(int vertexCount, int indexCount)
{
    if (!m_ChunkOpen)
        return;
    m_ChunkOpen = false;
    m_VertexCount = std::clamp(vertexCount, 0, m_MaxVertices);
    m_IndexCount = std::clamp(indexCount, 0, m_MaxIndices);
    m_ChunkReady = m_VertexCount > 0;
}

GfxBuffer* GenericDynamicVBO::EnsureBuffer(GfxBuffer* buffer, uint32_t target, size_t size)
{
    if (buffer != nullptr && buffer->desc.size >= size)
        return buffer;
    if (buffer != nullptr)
        m_Device.DeleteBuffer(buffer);
    GfxBufferDesc desc;
    desc.size = uint32_t(size);
    desc.target = target;
    desc.usage = m_BufferMode == 1 ? 1 : 2;
    return m_Device.CreateBuffer(desc);
}

void GenericDynamicVBO::DrawChunk(uint32_t channels)
{
    if (!m_ChunkReady)
        return;
    m_ChunkReady = false;
    const size_t vertexBytes = m_Stride * size_t(m_VertexCount);
    m_VertexCapacity = std::max(m_VertexCapacity, vertexBytes);
    m_VertexBuffer = EnsureBuffer(m_VertexBuffer, 1, m_VertexCapacity);
    GfxBuffer* indices = nullptr;
    if (m_IndexCount > 0)
    {
        m_IndexCapacity = std::max(m_IndexCapacity, size_t(m_IndexCount) * 2);
        m_IndexBuffer = EnsureBuffer(m_IndexBuffer, 2, m_IndexCapacity);
        indices = m_IndexBuffer;
    }
    if (void* destination = m_Device.BeginBufferWrite(m_VertexBuffer, 0, vertexBytes))
    {
        std::copy_n(m_Vertices.data(), vertexBytes, static_cast<uint8_t*>(destination));
        m_Device.EndBufferWrite(m_VertexBuffer, vertexBytes);
    }
    if (indices != nullptr)
    {
        const size_t indexBytes = size_t(m_IndexCount) * 2;
        if (void* destination = m_Device.BeginBufferWrite(indices, 0, indexBytes))
        {
            std::copy_n(reinterpret_cast<const uint8_t*>(m_Indices.data()), indexBytes, static_cast<uint8_t*>(destination));
            m_Device.EndBufferWrite(indices, indexBytes);
        }
    }
    VertexStreamSource stream;
    stream.buffer = m_VertexBuffer;
    stream.stride = uint32_t(m_Stride);
    DrawBuffersRange range;
    range.topology = m_Topology;
    range.indexCount = uint32_t(m_IndexCount);
    range.vertexCount = uint32_t(m_VertexCount);
    VertexDeclaration* declaration = m_Device.GetVertexDeclarationForKind(0, VertexChannelsInfo::FromDynamicChannels(channels));
    m_Device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, channels);
    ++m_DrawnChunks;
}

void GenericDynamicVBO::NewFrame(uint32_t)
{
    m_ChunkReady = false;
}

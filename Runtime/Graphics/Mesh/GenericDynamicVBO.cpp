/*
 * Places the vertices and indices of dynamic chunks in device buffers. An allocation looks up the
 * chunk's record, picks or creates a buffer through AllocateSpace and EnsureBuffer, and begins a
 * write at the list's write offset. AdvanceAndUpload then stores that offset in the record, moves
 * it past the bytes really used and ends the write, after which DrawBuffers can draw from the
 * record. NewFrame rewinds the offsets but keeps the buffers.
 */
#include "Runtime/Graphics/Mesh/GenericDynamicVBO.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

namespace
{
constexpr uint32_t kVertexTarget = 1;
constexpr uint32_t kIndexTarget = 2;

uint64_t NextPowerOfTwo(uint64_t value)
{
    // Rounds up to a power of two: 5 gives 8, 8 stays 8 and 0 gives 1.
    uint64_t power = 1;
    while (power < value)
        power <<= 1;
    return power;
}

// A declaration that reads a stream besides the chunk's own asks for the default-values stream.
bool NeedsDefaultStream(const VertexDeclaration* declaration)
{
    return declaration != nullptr && (declaration->streamUsed[1] | declaration->streamUsed[2] | declaration->streamUsed[3]) != 0;
}
}

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int bufferMode, uint32_t minVertexBufferSize, uint32_t minIndexBufferSize)
    : m_Device(device), m_BufferMode(bufferMode), m_VertexBuffers(kMemDynamicArray), m_IndexBuffers(kMemDynamicArray),
      m_MinVertexBufferSize(minVertexBufferSize), m_MinIndexBufferSize(minIndexBufferSize)
{
    m_VertexBuffers.reserve(8);
    m_IndexBuffers.reserve(8);
    ReserveChunkRecords();
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (GfxBuffer* buffer : m_VertexBuffers)
        m_Device.DeleteBuffer(buffer);
    for (GfxBuffer* buffer : m_IndexBuffers)
        m_Device.DeleteBuffer(buffer);
    FreeChunkRecords();
}

DynamicVBOChunkRecord* GenericDynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create)
{
    return FindChunkRecord(handle, create);
}

GfxBuffer* GenericDynamicVBO::EnsureBuffer(dynamic_array<GfxBuffer*>& buffers, size_t index, uint64_t size, uint32_t target)
{
    const uint64_t wanted = m_BufferMode == 1 ? size : NextPowerOfTwo(size);
    GfxBuffer* buffer = index < buffers.size() ? buffers[index] : nullptr;
    // Mode 1 replaces a buffer of any other size, since its buffers fit exactly; otherwise a
    // larger buffer is kept and only one that is too small goes.
    if (buffer != nullptr && ((m_BufferMode == 1 && buffer->desc.size != size) || buffer->desc.size < size))
    {
        m_Device.DeleteBuffer(buffer);
        buffer = nullptr;
        // The slot is cleared at once, so the early return for an oversized request leaves no
        // pointer to the deleted buffer in the list.
        buffers[index] = nullptr;
    }
    if (buffer == nullptr)
    {
        // The descriptors hold 32-bit sizes.
        if (wanted > UINT32_MAX)
            return nullptr;
        GfxBufferDesc desc;
        desc.size = uint32_t(wanted);
        desc.target = target;
        desc.usage = uint32_t(m_BufferMode);
        desc.flags = 1;
        buffer = m_Device.CreateBuffer(desc);
        if (buffer != nullptr)
            m_Device.UpdateBuffer(buffer, nullptr, 0);
        if (index < buffers.size())
            buffers[index] = buffer;
        else
            buffers.push_back(buffer);
    }
    return buffer != nullptr && buffer->desc.size >= size ? buffer : nullptr;
}

// The list holds references to the members, so although it is const the new buffer index and write
// offset land in the object itself.
void* GenericDynamicVBO::AllocateSpace(const BufferList& list, uint64_t bytes, uint32_t alignment, GfxBuffer*& recordBuffer)
{
    if (m_BufferMode != 2)
    {
        ++list.current;
        list.writeOffset = 0;
    }
    else if (list.current < 0)
    {
        list.current = 0;
        list.writeOffset = 0;
    }
    else
    {
        // The offset is rounded up to a multiple of the alignment. With a stride of 24, an offset
        // of 100 becomes (100 + 23) / 24 * 24 = 120, so the chunk starts at a whole vertex.
        uint64_t offset = list.writeOffset;
        if (alignment != 0)
            offset = (offset + alignment - 1) / alignment * alignment;
        const GfxBuffer* current = size_t(list.current) < list.buffers.size() ? list.buffers[size_t(list.current)] : nullptr;
        // A chunk that would reach the end moves on, as one that does not fit.
        if (offset > UINT32_MAX || (current != nullptr && offset + bytes >= current->desc.size))
        {
            ++list.current;
            offset = 0;
        }
        list.writeOffset = uint32_t(offset);
    }
    GfxBuffer* buffer = EnsureBuffer(list.buffers, size_t(list.current), std::max<uint64_t>(bytes, list.minSize), list.target);
    recordBuffer = buffer;
    if (buffer == nullptr)
        return nullptr;
    return m_Device.BeginBufferWrite(buffer, list.writeOffset, size_t(bytes));
}

void* GenericDynamicVBO::AllocateVertexSpace(uint64_t bytes, DynamicVBOChunkHandle& handle)
{
    // The record must exist already: its stride sets the alignment, and its buffer pointer is
    // filled in by the allocation.
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr)
        return nullptr;
    const BufferList list{m_VertexBuffers, m_VertexWriteOffset, m_CurrentVertexBuffer, m_MinVertexBufferSize, kVertexTarget};
    return AllocateSpace(list, bytes, record->stride, record->vertexBuffer);
}

void* GenericDynamicVBO::AllocateIndexSpace(uint64_t bytes, DynamicVBOChunkHandle& handle)
{
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr)
        return nullptr;
    const BufferList list{m_IndexBuffers, m_IndexWriteOffset, m_CurrentIndexBuffer, m_MinIndexBufferSize, kIndexTarget};
    // Indices start at a multiple of their own size, as the draw's first index byte must.
    return AllocateSpace(list, bytes, record->indexSize, record->indexBuffer);
}

void GenericDynamicVBO::AdvanceAndUpload(const DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices)
{
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr)
        return;
    const uint64_t vertexBytes = uint64_t(vertices) * record->stride;
    const uint64_t indexBytes = uint64_t(indices) * record->indexSize;
    // The offset still marks the chunk's start here, so it goes into the record before it moves.
    // It advances by the bytes used, not those reserved: after a reservation of 1000 bytes with 10
    // vertices of 24 written, the next chunk searches from 240.
    record->vertexByteOffset = m_VertexWriteOffset;
    // The sum is formed in 64 bits and held at the 32-bit limit, so it cannot wrap back over data
    // already written.
    m_VertexWriteOffset = uint32_t(std::min<uint64_t>(m_VertexWriteOffset + vertexBytes, UINT32_MAX));
    record->indexByteOffset = m_IndexWriteOffset;
    m_IndexWriteOffset = uint32_t(std::min<uint64_t>(m_IndexWriteOffset + indexBytes, UINT32_MAX));
    if (record->vertexBuffer != nullptr)
        m_Device.EndBufferWrite(record->vertexBuffer, size_t(vertexBytes));
    if (record->indexBuffer != nullptr)
        m_Device.EndBufferWrite(record->indexBuffer, size_t(indexBytes));
}

void GenericDynamicVBO::DrawBuffers(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration, const DrawBuffersRange* ranges,
                                    int rangeCount, uint32_t stride, uint32_t indexSize)
{
    const DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr)
        return;
    VertexStreamSource streams[2];
    streams[0].buffer = record->vertexBuffer;
    streams[0].stride = stride;
    int streamCount = 1;
    if (NeedsDefaultStream(declaration))
    {
        // The default stream must reach the furthest vertex that a range reads: base vertex 100,
        // first vertex 4 and 20 vertices ask for 124.
        uint32_t vertices = 0;
        for (int i = 0; i < rangeCount; ++i)
            vertices = std::max(vertices, ranges[i].baseVertex + ranges[i].firstVertex + ranges[i].vertexCount);
        streams[1] = m_Device.GetOrCreateTempBuffer(0, vertices, 0, 0);
        streamCount = 2;
    }
    GfxBuffer* indexBuffer = record->hasIndices != 0 ? record->indexBuffer : nullptr;
    // The devices read the index size of a draw from its index buffer's stride; the buffers are
    // shared by chunks of both sizes.
    if (indexBuffer != nullptr)
        indexBuffer->desc.stride = indexSize;
    m_Device.DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, 0);
}

void GenericDynamicVBO::NewFrame(uint32_t frame)
{
    DynamicVBO::NewFrame(frame);
    ClearFrameRecords(frame);
    // An index of -1 means that the list has never been used, and it stays so until the first
    // allocation.
    if (m_CurrentVertexBuffer != -1)
        m_CurrentVertexBuffer = 0;
    if (m_CurrentIndexBuffer != -1)
        m_CurrentIndexBuffer = 0;
    m_VertexWriteOffset = 0;
    m_IndexWriteOffset = 0;
}

/*
 * Hands out per-chunk vertex and index memory from the Metal scratch buffer and draws it in place.
 * GetChunkRecord with create makes the record, the allocate calls fill its two scratch
 * allocations, AdvanceAndUpload publishes their offsets in the record's shape, and DrawBuffers
 * wraps the same allocations for the device. The steps rely on that order within a frame, and
 * NewFrame deletes the records they share.
 */
#include "Runtime/GfxDevice/Metal/MetalDynamicVBO.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetalBase.h"
#include "Runtime/Memory/MemoryManager.h"

MetalDynamicVBO::MetalDynamicVBO(GfxDeviceMetalBase& device, MetalScratchBuffer& scratch) : m_Device(device), m_Scratch(scratch)
{
    m_Records.reserve(64);
}

MetalDynamicVBO::~MetalDynamicVBO()
{
    for (Record* record : m_Records)
        ZELKO_DELETE(record, kMemRenderer);
}

void MetalDynamicVBO::NewFrame(uint32_t frame)
{
    DynamicVBO::NewFrame(frame);
    // Deleting the records ends the life of the pointers GetChunkRecord gave out, so none may be
    // kept across frames. The clear below has to follow, or Find would return deleted records.
    for (Record* record : m_Records)
        ZELKO_DELETE(record, kMemRenderer);
    m_Records.clear();
}

MetalDynamicVBO::Record* MetalDynamicVBO::Find(const DynamicVBOChunkHandle& handle)
{
    const uint32_t index = handle.sequenceIndex;
    return index < m_Records.size() ? m_Records[index] : nullptr;
}

DynamicVBOChunkRecord* MetalDynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create)
{
    const uint32_t index = handle.sequenceIndex;
    // Gaps are filled too, so the list holds no null entries: with 3 records and index 5, three
    // are added. An index at or past the limit adds nothing, and as the list never grows that
    // long, Find answers null.
    if (create && index < kMaxChunksPerFrame)
        while (m_Records.size() <= index)
            m_Records.push_back(ZELKO_NEW(Record, kMemRenderer)());
    // Without create a stale or foreign handle finds nothing rather than another chunk's record.
    Record* record = Find(handle);
    return record != nullptr ? &record->shape : nullptr;
}

void* MetalDynamicVBO::Allocate(uint64_t bytes, DynamicVBOChunkHandle& handle, bool indices)
{
    Record* record = Find(handle);
    if (record == nullptr)
        return nullptr;
    ScratchAllocation& allocation = indices ? record->indices : record->vertices;
    // The alignment comes from the record's shape, so the stride has to be set there before space
    // is requested.
    uint8_t* contents = m_Scratch.Allocate(size_t(bytes), &allocation, record->shape.stride);
    if (contents == nullptr)
        return nullptr;
    // The chunk's bytes are written straight into GPU-visible memory: that is its upload.
    m_Device.AddBufferUploadStatistic(indices ? 2u : 1u, bytes);
    return contents;
}

void* MetalDynamicVBO::AllocateVertexSpace(uint64_t bytes, DynamicVBOChunkHandle& handle)
{
    return Allocate(bytes, handle, false);
}

void* MetalDynamicVBO::AllocateIndexSpace(uint64_t bytes, DynamicVBOChunkHandle& handle)
{
    return Allocate(bytes, handle, true);
}

void MetalDynamicVBO::AdvanceAndUpload(const DynamicVBOChunkHandle& handle, uint32_t, uint32_t)
{
    Record* record = Find(handle);
    if (record == nullptr)
        return;
    // The bytes are in GPU-visible memory already; the draw finds them by these offsets.
    record->shape.vertexByteOffset = record->vertices.offset;
    record->shape.indexByteOffset = record->indices.offset;
}

void MetalDynamicVBO::DrawBuffers(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount,
                                  uint32_t stride, uint32_t indexSize)
{
    Record* record = Find(handle);
    if (record == nullptr)
        return;
    GfxBufferDesc desc;
    desc.size = record->vertices.buffer != nullptr ? record->vertices.size : 0;
    desc.target = 1;
    desc.usage = 1;
    // Wrappers over the scratch buffer itself: the ranges' offsets already count from its start.
    BufferMetal vertices(desc);
    vertices.Initialize(nullptr, true, nullptr);
    if (record->vertices.buffer != nullptr)
    {
        vertices.GetAllocation() = record->vertices;
        // For an allocation at 4096 the range offsets already include those 4096 bytes; keeping
        // the offset here as well would count them twice.
        vertices.GetAllocation().offset = 0;
    }
    GfxBufferDesc indexDesc = desc;
    indexDesc.stride = indexSize;
    BufferMetal indices(indexDesc);
    indices.Initialize(nullptr, true, nullptr);
    if (record->indices.buffer != nullptr)
    {
        indices.GetAllocation() = record->indices;
        indices.GetAllocation().offset = 0;
    }
    VertexStreamSource stream;
    // The wrappers are locals, so this address is good only until the function returns.
    stream.buffer = record->vertices.buffer != nullptr ? &vertices : nullptr;
    stream.stride = stride;
    // Both conditions are needed: index space was allocated and the shape says the chunk has
    // indices. Otherwise the device gets a null index buffer.
    const bool indexed = record->indices.buffer != nullptr && record->shape.hasIndices != 0;
    m_Device.DrawBuffers(indexed ? &indices : nullptr, &stream, 1, ranges, rangeCount, declaration, 0);
}

/*
 * Lends chunks of vertex and index memory to producers and draws them later. AcquireChunk renews
 * the handle, fills a record with the largest counts allowed and hands out pointers; CommitChunk
 * replaces those with the real counts and uploads; SubmitChunk reads the record back and turns it
 * into draw ranges. The calls must come in that order, with one chunk lent at a time by a buffer.
 * Records live in tables shared by the buffers, found by the handle's frame word and sequence
 * index, and the sequence counters restart with each new frame.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"
#include <atomic>
#include <new>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Sub-ranges up to this many become draw ranges on the stack; more take temporary memory.
constexpr int kStackDrawRanges = 62;
// Keeps the low 31 bits, so frame 0x80000000 is carried as 0. The lowest bit, which picks the main
// thread's table, is not affected.
constexpr uint32_t kFrameNumberMask = 0x7FFFFFFFu;
constexpr size_t kReservedRecords = 64;

// A frame's chunk counter and the frame number its handles carry.
struct FrameCounter
{
    // The sequence index the next renewed handle gets, and so its place in the table.
    std::atomic<uint32_t> chunks{0};
    std::atomic<uint32_t> frame{0};
};
FrameCounter s_MainThreadCounter;
FrameCounter s_OffMainThreadCounter;
std::atomic<uint32_t> s_MeshFrameIndex{0};

// Two tables for the main thread's handles, by the parity of their frame, and one for the handles
// of buffers made off the main thread.
struct ChunkRecordTables
{
    dynamic_array<DynamicVBOChunkRecord> mainThread[2] = {dynamic_array<DynamicVBOChunkRecord>(kMemRenderer),
                                                          dynamic_array<DynamicVBOChunkRecord>(kMemRenderer)};
    dynamic_array<DynamicVBOChunkRecord> offMainThread{kMemRenderer};
};

ChunkRecordTables& GetTables()
{
    // Made on the first call, which the language guards against two threads at once; later use of
    // the tables takes no lock.
    static ChunkRecordTables tables;
    return tables;
}

dynamic_array<DynamicVBOChunkRecord>& TableOf(uint32_t frameWord)
{
    ChunkRecordTables& tables = GetTables();
    if ((frameWord & DynamicVBOChunkHandle::kOffMainThreadBit) != 0)
        return tables.offMainThread;
    // Frame 6 uses table 0, frame 7 table 1 and frame 8 table 0 again, so the records of one frame
    // can still be read while the next one fills its own.
    return tables.mainThread[frameWord & 1];
}

// Geometry jobs that fill a chunk on job workers finish (and their chunk is committed) before
// the buffer lends or draws another: it has one chunk open at a time.
void FinishPendingGeometryJobs()
{
    if (IsRealGfxDevicePresent())
    {
        GfxDevice& device = GetRealGfxDevice();
        device.GetGeometryJobTable().CompleteDynamicVBOJob(device);
    }
}

bool DeviceHasNativeQuads()
{
    return GraphicsCaps::Instance().hasNativeQuads;
}
}

uint32_t GetMeshFrameIndex()
{
    return s_MeshFrameIndex.load(std::memory_order_relaxed);
}

void AdvanceMeshFrameIndex()
{
    // fetch_add returns the old value, so 1 is added to get the index the new frame carries.
    const uint32_t next = s_MeshFrameIndex.fetch_add(1, std::memory_order_relaxed) + 1;
    DynamicVBO::StartMainThreadFrame(next);
}

// The constructing thread decides which counter and table the buffer's handles use; RenewHandle
// reads this mark and does not ask which thread is calling.
DynamicVBO::DynamicVBO() : m_QuadIndexScratch(kMemTempAlloc), m_CreatedOffMainThread(IsMainThread() ? 0 : 1)
{
}

void DynamicVBO::ReserveChunkRecords()
{
    ChunkRecordTables& tables = GetTables();
    for (dynamic_array<DynamicVBOChunkRecord>* table : {&tables.mainThread[0], &tables.mainThread[1], &tables.offMainThread})
        if (table->capacity() < kReservedRecords)
            table->reserve(kReservedRecords);
}

DynamicVBO::~DynamicVBO() = default;

void DynamicVBO::StartMainThreadFrame(uint32_t frame)
{
    s_MainThreadCounter.chunks.store(0, std::memory_order_relaxed);
    s_MainThreadCounter.frame.store(frame & kFrameNumberMask, std::memory_order_relaxed);
}

uint32_t DynamicVBO::GetMainThreadFrame()
{
    return s_MainThreadCounter.frame.load(std::memory_order_relaxed);
}

uint32_t DynamicVBO::GetOffMainThreadFrame()
{
    return s_OffMainThreadCounter.frame.load(std::memory_order_relaxed);
}

void DynamicVBO::RenewHandle(DynamicVBOChunkHandle& handle) const
{
    // A handle already renewed in this frame keeps its index, so acquiring with it again
    // overwrites the same record. For example, index 3 of frame 10 stays 3 during frame 10, but in
    // frame 11 the handle takes the next free index, 0 if it is the first.
    FrameCounter& counter = m_CreatedOffMainThread != 0 ? s_OffMainThreadCounter : s_MainThreadCounter;
    uint32_t frameWord = counter.frame.load(std::memory_order_relaxed) & kFrameNumberMask;
    if (m_CreatedOffMainThread != 0)
        frameWord |= DynamicVBOChunkHandle::kOffMainThreadBit;
    if (handle.sequenceIndex != DynamicVBOChunkHandle::kNoChunk && handle.frameWord == frameWord)
        return;
    handle.sequenceIndex = counter.chunks.fetch_add(1, std::memory_order_relaxed);
    handle.frameWord = frameWord;
}

DynamicVBOChunkRecord* DynamicVBO::FindChunkRecord(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.sequenceIndex == DynamicVBOChunkHandle::kNoChunk)
        return nullptr;
    dynamic_array<DynamicVBOChunkRecord>& table = TableOf(handle.frameWord);
    if (handle.sequenceIndex >= table.size())
    {
        if (!create)
            return nullptr;
        // Indices can arrive out of order, so the gap is filled with default records. Growing may
        // move the table, so a record pointer must not be kept across a call that can create
        // another.
        table.resize_initialized(size_t(handle.sequenceIndex) + 1, DynamicVBOChunkRecord());
    }
    return &table[handle.sequenceIndex];
}

void DynamicVBO::ClearFrameRecords(uint32_t frame)
{
    ChunkRecordTables& tables = GetTables();
    // Only the table of this frame's parity is emptied; the main thread's other table keeps its
    // records. Handles into an emptied table find no record until one is created again.
    tables.mainThread[frame & 1].clear();
    tables.offMainThread.clear();
}

void DynamicVBO::FreeChunkRecords()
{
    ChunkRecordTables& tables = GetTables();
    tables.mainThread[0].clear_dealloc();
    tables.mainThread[1].clear_dealloc();
    tables.offMainThread.clear_dealloc();
}

DynamicVBOChunkRecord* DynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle&, bool)
{
    // With this answer AcquireChunk fails, and CommitChunk and SubmitChunk return without doing
    // anything.
    return nullptr;
}

bool DynamicVBO::FailAcquire(DynamicVBOChunkHandle& handle, DynamicVBOChunkRecord* record)
{
    if (record != nullptr)
    {
        // The record already exists here, so the chunk is closed with zero counts. A null record
        // means nothing was set up yet.
        AdvanceAndUpload(handle, 0, 0);
        // Nothing of it is drawn if the producer submits it anyway.
        record->vertexCount = 0;
        record->indexCount = 0;
    }
    handle.vertexPointer = nullptr;
    handle.indexPointer = nullptr;
    // With the mark cleared, a CommitChunk that follows the failed acquire is ignored.
    m_ChunkLent = 0;
    return false;
}

bool DynamicVBO::AcquireChunk(uint32_t stride, uint32_t maxVertices, uint32_t indexSize, uint32_t maxIndices, int renderMode,
                              DynamicVBOChunkHandle& handle)
{
    FinishPendingGeometryJobs();
    RenewHandle(handle);
    handle.vertexPointer = nullptr;
    handle.indexPointer = nullptr;
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, true);
    if (record == nullptr)
        return FailAcquire(handle, nullptr);
    *record = DynamicVBOChunkRecord();
    record->renderMode = renderMode;
    record->hasIndices = maxIndices != 0 ? 1 : 0;
    record->stride = stride;
    record->indexSize = indexSize;
    // Until the commit these two are the limits that CommitChunk clamps against, not what will be
    // drawn.
    record->vertexCount = maxVertices;
    record->indexCount = maxIndices;

    // Sizes in 64 bits: a chunk no 32-bit buffer can hold fails like any other.
    const uint64_t vertexBytes = uint64_t(stride) * maxVertices;
    uint64_t indexBytes = uint64_t(indexSize) * maxIndices;
    // For example, a stride of 65536 with 65536 vertices is 4294967296 bytes, which would wrap to
    // 0 in 32 bits and pass as an empty chunk.
    if (vertexBytes > UINT32_MAX || indexBytes > UINT32_MAX)
        return FailAcquire(handle, record);
    if (renderMode == kDynamicVBOQuads && !DeviceHasNativeQuads())
    {
        // The triangle indices are 16-bit, so are the quad indices, and without indices the
        // vertex numbers must fit them.
        if (indexSize != 2 || (maxIndices == 0 && maxVertices > 65536))
            return FailAcquire(handle, record);
        // The producer writes its quad indices into this scratch array, not into index space.
        // Setting indexBytes to 0 skips the allocation below; ConvertQuads makes it at commit,
        // when the real count is known.
        m_QuadIndexScratch.resize_uninitialized(maxIndices);
        handle.indexPointer = maxIndices != 0 ? m_QuadIndexScratch.data() : nullptr;
        indexBytes = 0;
    }
    // A chunk of zero vertices is still lent, with a null vertex pointer, and SubmitChunk later
    // draws nothing for it.
    if (vertexBytes != 0)
    {
        handle.vertexPointer = AllocateVertexSpace(vertexBytes, handle);
        if (handle.vertexPointer == nullptr)
            return FailAcquire(handle, record);
    }
    if (indexBytes != 0)
    {
        handle.indexPointer = AllocateIndexSpace(indexBytes, handle);
        if (handle.indexPointer == nullptr)
            return FailAcquire(handle, record);
    }
    m_ChunkLent = 1;
    return true;
}

void DynamicVBO::ConvertQuads(DynamicVBOChunkHandle& handle, DynamicVBOChunkRecord& record)
{
    // Quads are counted from the indices, or from the vertices when there are none. Leftovers are
    // dropped: 10 indices give 2 quads and 12 triangle indices, and the last 2 are ignored.
    const bool indexed = record.hasIndices != 0;
    const uint32_t n = indexed ? record.indexCount : record.vertexCount;
    if (n == 0)
        return;
    record.renderMode = kDynamicVBOTriangles;
    record.hasIndices = 1;
    record.indexSize = 2;
    // Stays 0 until the triangles are written, so with fewer than four corners or a failed
    // allocation SubmitChunk sees an indexed chunk without indices and skips it.
    record.indexCount = 0;
    if (n < 4)
        return;
    const uint32_t quads = n / 4;
    uint16_t* out = static_cast<uint16_t*>(AllocateIndexSpace(uint64_t(quads) * 6 * sizeof(uint16_t), handle));
    handle.indexPointer = out;
    if (out == nullptr)
        return;
    const uint16_t* scratch = m_QuadIndexScratch.data();
    for (uint32_t q = 0; q < quads; ++q)
    {
        uint16_t corner[4];
        // Without indices the corners are the vertex numbers themselves; the 65536 vertex limit in
        // AcquireChunk keeps the cast to 16 bits exact.
        for (uint32_t k = 0; k < 4; ++k)
            corner[k] = indexed ? scratch[q * 4 + k] : uint16_t(q * 4 + k);
        // Both triangles share the diagonal from corner 0 to corner 2: vertices 4 to 7 become 4,
        // 5, 6 and 4, 6, 7.
        const uint16_t triangles[6] = {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]};
        for (int k = 0; k < 6; ++k)
            out[q * 6 + k] = triangles[k];
    }
    record.indexCount = quads * 6;
}

void DynamicVBO::CommitChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices)
{
    // The mark allows one commit for each successful acquire; a second commit finds it cleared and
    // changes nothing.
    DynamicVBOChunkRecord* record = m_ChunkLent != 0 ? GetChunkRecord(handle, false) : nullptr;
    if (record == nullptr)
        return;
    m_ChunkLent = 0;
    if (vertices > record->vertexCount || indices > record->indexCount)
    {
        ErrorString(Format("DynamicVBO: a chunk was committed with %u vertices and %u indices but acquired for %u and %u; the counts are "
                           "clamped",
                           vertices, indices, record->vertexCount, record->indexCount)
                        .c_str());
        vertices = vertices < record->vertexCount ? vertices : record->vertexCount;
        indices = indices < record->indexCount ? indices : record->indexCount;
    }
    record->vertexCount = vertices;
    record->indexCount = indices;
    if (record->renderMode == kDynamicVBOQuads && !DeviceHasNativeQuads())
    {
        // Has to come before the upload, because it allocates the index space and replaces the
        // index count passed on below. The scratch array is not needed once the triangles exist.
        ConvertQuads(handle, *record);
        m_QuadIndexScratch.clear_dealloc();
    }
    AdvanceAndUpload(handle, record->vertexCount, record->indexCount);
}

void DynamicVBO::SubmitChunk(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration, const DynamicVBOSubRange* subRanges,
                             int subRangeCount)
{
    // A pending job may be the one that commits this chunk, so the record's counts are read only
    // after it has finished.
    FinishPendingGeometryJobs();
    const DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr || (record->hasIndices != 0 && record->indexCount == 0) || record->vertexCount == 0)
        return;
    DynamicVBOSubRange whole;
    if (subRanges == nullptr || subRangeCount <= 0)
    {
        // The offsets are 0 because sub-ranges are relative to the chunk; its own place in the
        // buffers is added from the record below.
        whole = DynamicVBOSubRange{record->stride, 0, record->vertexCount, record->indexSize, 0, record->indexCount};
        subRanges = &whole;
        subRangeCount = 1;
    }
    // Raw storage: only the ranges in use are written (a default-built array would fill all 62).
    alignas(DrawBuffersRange) unsigned char stackRanges[sizeof(DrawBuffersRange) * kStackDrawRanges];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* ranges = reinterpret_cast<DrawBuffersRange*>(stackRanges);
    if (subRangeCount > kStackDrawRanges)
    {
        heapRanges.resize_uninitialized(size_t(subRangeCount));
        ranges = heapRanges.data();
    }
    // DrawBuffers takes one stride and one index size for the whole call, so the first sub-range's
    // values stand for all of them.
    const uint32_t stride = subRanges[0].stride;
    for (int i = 0; i < subRangeCount; ++i)
    {
        const DynamicVBOSubRange& sub = subRanges[i];
        // The storage is raw, so the range is constructed in place; fields not set below keep
        // their defaults.
        DrawBuffersRange& range = *new (&ranges[i]) DrawBuffersRange();
        range.topology = record->renderMode;
        // The first vertex is the byte offset rounded up to whole vertices.
        const uint64_t byteOffset = uint64_t(record->vertexByteOffset) + sub.vertexByteOffset;
        // With a stride of 24, byte offset 96 gives vertex 4 exactly, while 100 gives (100 + 23) /
        // 24 = 5, the vertex at byte 120.
        const uint32_t vertex = stride != 0 ? uint32_t((byteOffset + stride - 1) / stride) : 0;
        // The base vertex is added to each index when drawing, so a chunk's indices count from its
        // own first vertex wherever it lies in the buffer.
        if (record->hasIndices != 0)
        {
            range.firstIndexByte = sub.indexByteOffset + record->indexByteOffset;
            range.indexCount = sub.indexCount;
            range.baseVertex = vertex;
        }
        else
            range.firstVertex = vertex;
        range.vertexCount = sub.vertexCount;
    }
    DrawBuffers(handle, declaration, ranges, subRangeCount, stride, subRanges[0].indexSize);
}

void DynamicVBO::NewFrame(uint32_t frame)
{
    s_OffMainThreadCounter.chunks.store(0, std::memory_order_relaxed);
    // The counter carries the number after the one passed in: NewFrame(7) makes later handles
    // carry 8, and 0x7FFFFFFF wraps to 0. Handles of the earlier number no longer match, so
    // RenewHandle gives them a new index.
    s_OffMainThreadCounter.frame.store((frame + 1) & kFrameNumberMask, std::memory_order_relaxed);
}

/*
 * Keeps track of geometry jobs that run on workers while the memory they write belongs to the
 * device. Scheduling obtains that memory (mapped buffers, temporary memory or a dynamic-buffer
 * chunk), hands its address to the job and stores the job's fence beside it. Completing waits for
 * the fence first and only then ends the mapping, uploads the temporary memory or commits the
 * chunk. Indexed jobs live in a table that grows on demand, while the dynamic-buffer jobs share
 * one pending slot, so scheduling over either completes the previous work first.
 */
#include "Runtime/GfxDevice/GeometryJobTable.h"
#include <numeric>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
constexpr uint64_t kTempMemoryAlignment = 16;

// The least common multiple of the strides of one side, 0 as soon as one stride is 0; above 32
// bits it is 0 too, since no chunk can have such a stride.
uint32_t ChunkStride(const DynamicVBOGeometryJob* jobs, uint32_t count, uint32_t DynamicVBOGeometryJob::*stride)
{
    // The common multiple lets one chunk element size serve jobs of different strides: 12 and 16
    // give 48. Checking the limit after each step keeps both operands within 32 bits, so their
    // multiple cannot overflow 64 bits.
    uint64_t multiple = 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t s = jobs[i].*stride;
        if (s == 0)
            return 0;
        multiple = std::lcm(multiple, s);
        if (multiple > UINT32_MAX)
            return 0;
    }
    return uint32_t(multiple);
}

uint64_t RoundUpToStride(uint64_t value, uint64_t multiple)
{
    // For example, 36 rounded to stride 16 is (36 + 15) / 16 * 16 = 48. A stride of 0 leaves the
    // value alone and avoids a division by zero.
    return multiple != 0 ? (value + multiple - 1) / multiple * multiple : value;
}

// Walks one side's jobs in order: each job's data starts at the running byte offset rounded up to
// a multiple of the job's own stride, and the offset then grows by the job's bytes (64 bits).
struct SideLayout
{
    // End of the data laid out so far. With 3 vertices of 12 bytes and then 2 of 16, the jobs
    // start at 0 and 48 and the offset ends at 80; bytes 36 to 47 are padding.
    uint64_t offset = 0;
    uint64_t Next(uint32_t count, uint32_t stride)
    {
        const uint64_t start = RoundUpToStride(offset, stride);
        offset = start + uint64_t(count) * stride;
        return start;
    }
};

uint32_t ChunkElementCount(uint64_t totalBytes, uint32_t chunkStride)
{
    if (chunkStride == 0)
        return 0;
    // Rounds up so that the last job's tail fits: 80 bytes at chunk stride 48 take 2 elements. A
    // count beyond 32 bits becomes 0, which requests nothing for that side.
    const uint64_t count = (totalBytes + chunkStride - 1) / chunkStride;
    return count > UINT32_MAX ? 0 : uint32_t(count);
}
}

GeometryJobTable::GeometryJobTable(MemLabelId label) : m_Label(label), m_Entries(label)
{
}

GeometryJobTable::~GeometryJobTable()
{
    ReleaseAll();
}

bool GeometryJobTable::IsJobInUse(uint32_t jobIndex) const
{
    // Only the low 24 bits select the entry, so 0x01000005 asks about entry 5.
    jobIndex &= kJobIndexMask;
    if (jobIndex >= m_Entries.size())
        return false;
    // Only held memory counts here, not the fence: a job that got no memory reads as not in use
    // even while it runs.
    const Entry& entry = m_Entries[jobIndex];
    return entry.vertexBuffer != nullptr || entry.indexBuffer != nullptr || entry.computeBuffer != nullptr;
}

// Returns an entry with no memory held and no job running. The reference lasts only until the
// table grows, so callers fetch it anew for each instruction.
GeometryJobTable::Entry& GeometryJobTable::PrepareEntry(GfxDevice& device, uint32_t jobIndex)
{
    if (jobIndex >= m_Entries.size())
        m_Entries.resize_initialized(size_t(jobIndex) + 1);
    // Overwriting an entry before its job ends would leave its buffers mapped, its memory lost or,
    // for a job whose mappings all failed and that runs on its caller's data, its fence unwaited.
    else
        CompleteJob(device, jobIndex);
    return m_Entries[jobIndex];
}

void GeometryJobTable::ScheduleJobs(GfxDevice& device, JobFunc jobFunction, const GeometryJobInstruction* instructions, uint32_t count)
{
    if (jobFunction == nullptr || instructions == nullptr)
        return;
    JobBatchDispatcher dispatcher(kScheduleJobsDefault, kMaxJobsPerBatch);
    // Reserving up front spares the table repeated reallocation as the first indices come into
    // use.
    m_Entries.reserve(kReservedEntries);
    for (uint32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& instruction = instructions[i];
        Entry& entry = PrepareEntry(device, instruction.jobIndex & kJobIndexMask);
        GeometryJobData* data = instruction.data;
        void* vertices = nullptr;
        void* indices = nullptr;
        if (instruction.vertexBuffer != nullptr)
        {
            vertices = device.BeginBufferWrite(instruction.vertexBuffer, instruction.vertexOffset, instruction.vertexSize);
            // Only a successful mapping is recorded, because CompleteJob ends a write for each
            // buffer it finds in the entry.
            if (vertices != nullptr)
            {
                entry.vertexBuffer = instruction.vertexBuffer;
                entry.vertexBytes = instruction.vertexSize;
            }
        }
        if (instruction.indexBuffer != nullptr)
        {
            indices = device.BeginBufferWrite(instruction.indexBuffer, instruction.indexOffset, instruction.indexSize);
            if (indices != nullptr)
            {
                entry.indexBuffer = instruction.indexBuffer;
                entry.indexBytes = instruction.indexSize;
            }
        }
        if (data != nullptr)
        {
            // Filled in before scheduling, since a worker may start at once. The sizes are the
            // requested ones even when a pointer is null, so the job has to test the pointers. The
            // data must outlive the job.
            data->vertexData = vertices;
            data->indexData = indices;
            data->vertexSize = instruction.vertexSize;
            data->indexSize = instruction.indexSize;
        }
        dispatcher.ScheduleJobDepends(entry.fence, jobFunction, data, JobFence());
    }
}

void GeometryJobTable::ScheduleJobsTempMemory(GfxDevice& device, JobFunc jobFunction, GeometryJobPostScheduleFunc postSchedule,
                                              const GeometryJobTempInstruction* instructions, uint32_t count)
{
    if (jobFunction == nullptr || instructions == nullptr)
        return;
    JobBatchDispatcher dispatcher(kScheduleJobsDefault, kMaxJobsPerBatch);
    m_Entries.reserve(kReservedEntries);
    for (uint32_t i = 0; i < count; ++i)
    {
        const GeometryJobTempInstruction& instruction = instructions[i];
        if (instruction.computeBuffer == nullptr)
            continue;
        Entry& entry = PrepareEntry(device, instruction.jobIndex & kJobIndexMask);
        void* memory = MallocWithLabel(instruction.size, kTempMemoryAlignment, kMemTempJobAlloc, kAllocateOptionReturnNullIfOutOfMemory,
                                       __FILE__, __LINE__);
        // Without memory the entry keeps no compute buffer, so completion uploads and frees
        // nothing; the job is still scheduled and finds null at memoryOut.
        if (memory != nullptr)
        {
            entry.computeBuffer = instruction.computeBuffer;
            entry.tempMemory = memory;
            entry.tempSize = instruction.size;
        }
        if (instruction.memoryOut != nullptr)
            *instruction.memoryOut = memory;
        dispatcher.ScheduleJobDepends(entry.fence, jobFunction, instruction.memoryOut, JobFence());
        if (postSchedule != nullptr)
            postSchedule(entry.fence, instruction.memoryOut);
    }
}

void GeometryJobTable::ScheduleDynamicVBOJobs(GfxDevice& device, JobForEachFunc jobFunction, JobFunc combineFunction,
                                              GeometryJobPostScheduleFunc postSchedule, void* userData, DynamicVBOGeometryJob* jobs,
                                              uint32_t count, int topology, GeometryJobChunk* outChunk)
{
    // There is a single pending slot, so the earlier set is waited for and its chunk committed
    // before a new one is acquired.
    CompleteDynamicVBOJob(device);
    if (outChunk != nullptr)
        *outChunk = GeometryJobChunk();
    // The job-for-each takes its count as an int, hence the upper limit.
    if (jobFunction == nullptr || jobs == nullptr || count == 0 || count > uint32_t(INT32_MAX))
        return;

    const uint32_t vertexStride = ChunkStride(jobs, count, &DynamicVBOGeometryJob::vertexStride);
    const uint32_t indexStride = ChunkStride(jobs, count, &DynamicVBOGeometryJob::indexStride);
    SideLayout vertexLayout, indexLayout;
    // First walk: only measures the total bytes of each side, which the acquire needs before any
    // pointer can be given out.
    for (uint32_t i = 0; i < count; ++i)
    {
        vertexLayout.Next(jobs[i].vertexCount, jobs[i].vertexStride);
        indexLayout.Next(jobs[i].indexCount, jobs[i].indexStride);
    }
    const uint64_t vertexBytes = vertexLayout.offset;
    const uint64_t indexBytes = indexLayout.offset;
    const uint32_t vertexCount = ChunkElementCount(vertexBytes, vertexStride);
    const uint32_t indexCount = ChunkElementCount(indexBytes, indexStride);

    DynamicVBOChunkHandle chunk;
    bool haveChunk = false;
    if (vertexCount != 0 || indexCount != 0)
        haveChunk = device.GetDynamicVBO().AcquireChunk(vertexStride, vertexCount, indexStride, indexCount, topology, chunk);
    uint8_t* vertexBase = haveChunk ? static_cast<uint8_t*>(chunk.vertexPointer) : nullptr;
    uint8_t* indexBase = haveChunk ? static_cast<uint8_t*>(chunk.indexPointer) : nullptr;
    // The second walk starts from zero and visits the same jobs in the same order, so it
    // reproduces the offsets that were measured.
    vertexLayout = indexLayout = SideLayout();
    for (uint32_t i = 0; i < count; ++i)
    {
        DynamicVBOGeometryJob& job = jobs[i];
        const uint64_t vertexOffset = vertexLayout.Next(job.vertexCount, job.vertexStride);
        const uint64_t indexOffset = indexLayout.Next(job.indexCount, job.indexStride);
        job.vertexData = vertexBase != nullptr && job.vertexCount != 0 ? vertexBase + vertexOffset : nullptr;
        job.indexData = indexBase != nullptr && job.indexCount != 0 ? indexBase + indexOffset : nullptr;
    }

    JobFence fence;
    // Scheduled only after every job has its pointers, because the workers may read them
    // immediately.
    ScheduleJobForEachDepends(fence, jobFunction, userData, int(count), combineFunction, JobFence());
    if (postSchedule != nullptr)
        postSchedule(fence, userData);
    if (!haveChunk)
    {
        // Nothing will commit a chunk, so nothing else would wait for these jobs either.
        SyncFence(fence);
        return;
    }
    if (outChunk != nullptr)
    {
        outChunk->chunk = chunk;
        outChunk->device = &device;
    }
    // The two counters are only compared for inequality: a difference means a set is pending, and
    // wrapping around does no harm.
    ++m_ScheduledDynamicJobs;
    m_Pending.chunk = chunk;
    // These counts are in chunk elements of the common stride, padding included, not the sum of
    // the jobs' own counts.
    m_Pending.vertexCount = vertexCount;
    m_Pending.indexCount = indexCount;
    m_Pending.fence = fence;
}

void GeometryJobTable::CompleteJob(GfxDevice& device, uint32_t jobIndex)
{
    if (jobIndex >= m_Entries.size())
        return;
    Entry& entry = m_Entries[jobIndex];
    // A job whose mappings all failed still runs on its caller's data: it is waited for too.
    SyncFence(entry.fence);
    // An entry holds either mapped buffers or temporary memory, never both, since PrepareEntry
    // empties it before reuse.
    if (entry.vertexBuffer != nullptr || entry.indexBuffer != nullptr)
    {
        if (entry.vertexBuffer != nullptr)
            device.EndBufferWrite(entry.vertexBuffer, entry.vertexBytes);
        if (entry.indexBuffer != nullptr)
            device.EndBufferWrite(entry.indexBuffer, entry.indexBytes);
        // Clearing the entry makes a second completion harmless: no write is ended twice and no
        // memory freed twice.
        entry.vertexBuffer = entry.indexBuffer = nullptr;
        entry.vertexBytes = entry.indexBytes = 0;
    }
    else if (entry.computeBuffer != nullptr)
    {
        // Whole elements only, and no further than the buffer reaches.
        const GfxBufferDesc& desc = entry.computeBuffer->desc;
        // With 120 bytes of memory, a buffer of 100 bytes and stride 16, the size is cut to 100
        // and then to 96.
        uint64_t bytes = entry.tempSize < desc.size ? entry.tempSize : desc.size;
        if (desc.stride != 0)
            bytes -= bytes % desc.stride;
        if (bytes != 0)
            device.SetComputeBufferData(entry.computeBuffer, entry.tempMemory, size_t(bytes), 0);
        // Freed even when no whole element was left to upload.
        FreeWithLabel(entry.tempMemory, kMemTempJobAlloc);
        entry.computeBuffer = nullptr;
        entry.tempMemory = nullptr;
        entry.tempSize = 0;
    }
}

void GeometryJobTable::CompleteAll(GfxDevice& device)
{
    for (uint32_t i = 0; i < uint32_t(m_Entries.size()); ++i)
        CompleteJob(device, i);
    CompleteDynamicVBOJob(device);
}

void GeometryJobTable::CompleteDynamicVBOJob(GfxDevice& device)
{
    if (m_ScheduledDynamicJobs == m_CompletedDynamicJobs)
        return;
    // The workers write through the chunk's pointers, so the commit has to wait until they are
    // done.
    SyncFence(m_Pending.fence);
    // The commit itself ignores a chunk that is no longer the one lent out.
    device.GetDynamicVBO().CommitChunk(m_Pending.chunk, m_Pending.vertexCount, m_Pending.indexCount);
    m_Pending = PendingDynamicVBOJob();
    ++m_CompletedDynamicJobs;
}

void GeometryJobTable::ReleaseAll()
{
    for (Entry& entry : m_Entries)
    {
        // The wait comes before the free because the job may still be writing into this memory.
        // Mapped buffers are simply forgotten, as ending their writes would need the device.
        SyncFence(entry.fence);
        if (entry.tempMemory != nullptr)
            FreeWithLabel(entry.tempMemory, kMemTempJobAlloc);
        entry = Entry();
    }
    m_Entries.clear_dealloc();
    if (HasPendingDynamicVBOJob())
    {
        SyncFence(m_Pending.fence);
        m_Pending = PendingDynamicVBOJob();
        // Marks the set as no longer pending without committing its chunk, so a later call, such
        // as the destructor's, finds nothing to do.
        m_CompletedDynamicJobs = m_ScheduledDynamicJobs;
    }
}

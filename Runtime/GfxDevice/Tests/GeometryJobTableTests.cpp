/*
 * Checks a table that runs vertex and index filling jobs on worker threads and tracks them by
 * index until someone completes them. Each test schedules jobs through the device, compares the
 * recorded calls and the pointers handed out, then completes the jobs and compares bytes. Three
 * routes are covered: ranges of mapped buffers, one shared dynamic chunk, and temporary memory
 * uploaded to a compute buffer. The fill functions write predictable byte patterns, so a wrong
 * offset or size shows up as a wrong value. Job output is read only after completion, since until
 * then a worker may still be writing it.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GeometryJobTable.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Threading/Thread.h"

// Geometry jobs on real job workers over the recording device: the device calls they make (maps,
// ends of writes, chunk acquires and commits) read from its call list, and what the jobs wrote read
// from the recorded buffers and chunks after completion.
namespace
{
// The recording device with a buffer whose mapping fails and the compute uploads kept.
class GeometryJobDevice : public RecordingGfxDevice
{
public:
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        // The null test matters because failingBuffer is null by default; without it, a null
        // buffer would match and be recorded as a failed mapping.
        if (buffer != nullptr && buffer == failingBuffer)
        {
            Record("BeginBufferWrite", "failed");
            return nullptr;
        }
        return RecordingGfxDevice::BeginBufferWrite(buffer, offset, size);
    }
    // Does not forward to the base class, so the data has to be looked up in uploads rather than
    // in the recorded buffer.
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override
    {
        Record("SetComputeBufferData", std::to_string(size) + ", " + std::to_string(offset));
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        // The bytes are copied, so later comparisons do not depend on the caller's memory staying
        // alive after the upload.
        uploads.push_back({buffer, std::vector<uint8_t>(bytes, bytes + size)});
    }

    struct Upload
    {
        GfxBuffer* buffer;
        std::vector<uint8_t> bytes;
    };
    // Null means that no mapping is made to fail; a test sets it before scheduling.
    GfxBuffer* failingBuffer = nullptr;
    std::vector<Upload> uploads;
};

// Fills what a mapped-buffer job was given: vertex byte i = 1 + i, index byte i = 101 + i.
void FillMapped(void* userData)
{
    GeometryJobData* data = static_cast<GeometryJobData*>(userData);
    // The pointer decides, not the size: after a failed mapping the size is still filled in while
    // the pointer is null.
    if (data->vertexData != nullptr)
        for (uint32_t i = 0; i < data->vertexSize; ++i)
            static_cast<uint8_t*>(data->vertexData)[i] = uint8_t(1 + i);
    if (data->indexData != nullptr)
        for (uint32_t i = 0; i < data->indexSize; ++i)
            static_cast<uint8_t*>(data->indexData)[i] = uint8_t(101 + i);
}

// The data of the dynamic-buffer jobs: the jobs and how many ran.
struct DynamicJobs
{
    DynamicVBOGeometryJob* jobs;
    // Atomic because jobs of one set can run on several workers at the same time.
    std::atomic<int> ran{0};
};

// Job i writes the byte 10 * (i + 1) over its vertices and 200 + i over its indices.
void FillDynamic(void* userData, unsigned index)
{
    DynamicJobs* set = static_cast<DynamicJobs*>(userData);
    // Read through the caller's array when the job runs, so both the array and the DynamicJobs
    // object must outlive the jobs.
    const DynamicVBOGeometryJob& job = set->jobs[index];
    // Index 0 fills with 10 and index 1 with 20, so bytes written by the wrong job are
    // recognisable. The count is widened to size_t before multiplying, which keeps the product out
    // of 32-bit arithmetic.
    if (job.vertexData != nullptr)
        memset(job.vertexData, 10 * int(index + 1), size_t(job.vertexCount) * job.vertexStride);
    if (job.indexData != nullptr)
        memset(job.indexData, 200 + int(index), size_t(job.indexCount) * job.indexStride);
    set->ran.fetch_add(1);
}

// Writes the bytes 0, 1, 2, ... into the temporary memory the location names.
uint32_t s_TempBytes = 0;
void FillTemp(void* userData)
{
    // The user data is the address of the caller's pointer variable, not the memory itself. That
    // variable and s_TempBytes must therefore stay valid and unchanged until the job is completed.
    uint8_t* memory = *static_cast<uint8_t**>(userData);
    if (memory != nullptr)
        for (uint32_t i = 0; i < s_TempBytes; ++i)
            memory[i] = uint8_t(i);
}

// Outlives each fixture, so SetUp empties it and tests that count fences per schedule clear it
// again.
std::vector<JobFence> s_PostScheduled;
void RememberFence(const JobFence& fence, void*)
{
    s_PostScheduled.push_back(fence);
}

class GeometryJobTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentThreadAsMainThread();
        SetProcessorCountOverride(4);
        InitializeJobSystem();
        s_PostScheduled.clear();
    }
    void TearDown() override
    {
        // Completion comes first: running jobs may still write into mapped buffers, so the buffers
        // cannot be deleted, nor the workers stopped, before it.
        m_Device.CompleteAllGeometryJobs();
        for (GfxBuffer* buffer : m_Buffers)
            m_Device.DeleteBuffer(buffer);
        StopJobWorkers();
        CleanupJobSystem();
        SetProcessorCountOverride(0);
    }
    // Buffers made here are deleted by TearDown; a test must not delete them itself.
    GfxBuffer* MakeBuffer(uint64_t size, uint32_t stride = 0)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.stride = stride;
        m_Buffers.push_back(m_Device.CreateBuffer(desc));
        return m_Buffers.back();
    }
    // Keeps the recorded order across all the given names, so one comparison can also prove that a
    // commit came before an acquire.
    std::vector<std::string> CallsNamed(std::initializer_list<const char*> names) const
    {
        std::vector<std::string> out;
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
            for (const char* name : names)
                if (call.name == name)
                    out.push_back(call.name + "(" + call.args + ")");
        return out;
    }

    GeometryJobDevice m_Device;
    // Declared after m_Device, so it is constructed after the device it refers to and destroyed
    // before it.
    GfxDeviceScope m_Scope{m_Device};
    std::vector<GfxBuffer*> m_Buffers;
};

TEST_F(GeometryJobTable, DynamicJobsShareOneChunkAtOffsetsOfTheirOwnStrides)
{
    DynamicVBOGeometryJob jobs[2];
    jobs[0].vertexCount = 10, jobs[0].vertexStride = 12, jobs[0].indexCount = 3, jobs[0].indexStride = 2;
    jobs[1].vertexCount = 5, jobs[1].vertexStride = 16, jobs[1].indexCount = 0, jobs[1].indexStride = 2;
    DynamicJobs set{jobs};
    GeometryJobChunk chunk;
    m_Device.ClearCalls();
    m_Device.ScheduleDynamicVBOGeometryJobs(&FillDynamic, nullptr, &RememberFence, &set, jobs, 2, kDynamicVBOTriangles, &chunk);

    // Strides 12 and 16 make 48; the second job starts at 120 rounded up to 128; 208 bytes in all
    // are 5 chunk vertices. Indices: 6 bytes of stride 2.
    EXPECT_EQ(CallsNamed({"DynamicVBO::AcquireChunk"}), std::vector<std::string>({"DynamicVBO::AcquireChunk(48, 5, 2, 3, 0)"}));
    ASSERT_NE(chunk.chunk.vertexPointer, nullptr);
    EXPECT_EQ(chunk.device, &m_Device);
    uint8_t* vertices = static_cast<uint8_t*>(chunk.chunk.vertexPointer);
    EXPECT_EQ(jobs[0].vertexData, vertices);
    EXPECT_EQ(jobs[1].vertexData, vertices + 128);
    EXPECT_EQ(jobs[0].indexData, chunk.chunk.indexPointer);
    EXPECT_EQ(jobs[1].indexData, nullptr) << "a job without indices gets no index pointer";
    // The callback has already run once for the whole set of two jobs when the schedule call
    // returns.
    ASSERT_EQ(s_PostScheduled.size(), 1u);
    // The chunk stays pending, and uncommitted, until something completes the jobs, even if the
    // workers have already finished.
    EXPECT_TRUE(m_Device.GetGeometryJobTable().HasPendingDynamicVBOJob());
    EXPECT_EQ(m_Device.CountCalls("DynamicVBO::CommitChunk"), 0);

    m_Device.CompleteAllGeometryJobs();
    EXPECT_EQ(set.ran.load(), 2);
    EXPECT_FALSE(m_Device.GetGeometryJobTable().HasPendingDynamicVBOJob());
    EXPECT_EQ(CallsNamed({"DynamicVBO::CommitChunk"}), std::vector<std::string>({"DynamicVBO::CommitChunk(5, 3)"}));
    // Job 0 owns bytes 0 to 119 (10 vertices of 12) and job 1 bytes 128 to 207 (5 of 16). The
    // padding from 120 to 127 belongs to neither and is not compared.
    for (int i = 0; i < 120; ++i)
        ASSERT_EQ(vertices[i], 10) << i;
    for (int i = 128; i < 208; ++i)
        ASSERT_EQ(vertices[i], 20) << i;
    const uint8_t* indices = static_cast<const uint8_t*>(chunk.chunk.indexPointer);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(indices[i], 200) << i;

    // Nothing pending any more: completing again commits nothing.
    m_Device.CompleteAllGeometryJobs();
    // Calls were last cleared before the schedule, so the one commit counted is that of the first
    // completion.
    EXPECT_EQ(m_Device.CountCalls("DynamicVBO::CommitChunk"), 1);
}

TEST_F(GeometryJobTable, ZeroStridesAndCountsGiveNullSidesNotDivisions)
{
    struct Case
    {
        const char* name;
        uint32_t counts[2];
        uint32_t strides[2];
        uint32_t indexCounts[2];
        const char* acquire;  // "" for none
    };
    const Case cases[] = {
        // A zero vertex stride makes the chunk's vertex stride 0: no vertex side at all.
        {"zero vertex stride", {10, 4}, {0, 12}, {6, 6}, "DynamicVBO::AcquireChunk(0, 0, 2, 12, 0)"},
        {"zero counts", {0, 0}, {12, 16}, {0, 0}, ""},
        {"zero index stride", {3, 2}, {8, 8}, {0, 0}, "DynamicVBO::AcquireChunk(8, 5, 0, 0, 0)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DynamicVBOGeometryJob jobs[2];
        for (int i = 0; i < 2; ++i)
        {
            jobs[i].vertexCount = c.counts[i], jobs[i].vertexStride = c.strides[i];
            jobs[i].indexCount = c.indexCounts[i];
            jobs[i].indexStride = c.indexCounts[0] != 0 ? 2 : 0;
            // Both pointers start out non-null, so finding null later proves that the schedule
            // wrote it.
            jobs[i].vertexData = jobs[i].indexData = &jobs[i];
        }
        DynamicJobs set{jobs};
        GeometryJobChunk chunk;
        m_Device.ClearCalls();
        m_Device.ScheduleDynamicVBOGeometryJobs(&FillDynamic, nullptr, nullptr, &set, jobs, 2, kDynamicVBOTriangles, &chunk);
        const std::vector<std::string> acquires = CallsNamed({"DynamicVBO::AcquireChunk"});
        EXPECT_EQ(acquires, *c.acquire != 0 ? std::vector<std::string>{c.acquire} : std::vector<std::string>{});
        if (c.strides[0] == 0)
        {
            // Job 1 has a usable stride of 12 and 4 vertices, yet it loses its vertex pointer too,
            // because the two jobs share one chunk stride.
            EXPECT_TRUE(jobs[0].vertexData == nullptr && jobs[1].vertexData == nullptr);
        }
        if (*c.acquire == 0)
        {
            // No chunk: every pointer null, the jobs done by the time the schedule returns.
            EXPECT_TRUE(jobs[0].vertexData == nullptr && jobs[0].indexData == nullptr && jobs[1].vertexData == nullptr);
            EXPECT_EQ(set.ran.load(), 2);
            EXPECT_FALSE(m_Device.GetGeometryJobTable().HasPendingDynamicVBOJob());
            EXPECT_EQ(chunk.chunk.sequenceIndex, DynamicVBOChunkHandle::kNoChunk);
        }
        if (c.indexCounts[0] == 0)
        {
            EXPECT_TRUE(jobs[0].indexData == nullptr && jobs[1].indexData == nullptr);
        }
        // The set and its jobs live in this loop body, so they must be completed before the
        // iteration ends.
        m_Device.CompleteAllGeometryJobs();
        EXPECT_EQ(set.ran.load(), 2);
    }
}

TEST_F(GeometryJobTable, PendingChunkIsCommittedBeforeTheBufferLendsAnother)
{
    DynamicVBOGeometryJob job;
    job.vertexCount = 4, job.vertexStride = 16;
    // Both sets use the same job record, but each has its own counter, which shows whose job has
    // run.
    DynamicJobs first{&job}, second{&job};
    GeometryJobChunk chunk;
    m_Device.ScheduleDynamicVBOGeometryJobs(&FillDynamic, nullptr, nullptr, &first, &job, 1, kDynamicVBOTriangles, &chunk);
    // The next schedule completes the first set before it acquires its own chunk.
    m_Device.ClearCalls();
    m_Device.ScheduleDynamicVBOGeometryJobs(&FillDynamic, nullptr, nullptr, &second, &job, 1, kDynamicVBOTriangles, &chunk);
    // The first set's acquire was cleared from the list, so the commit seen here is its own, ahead
    // of the second acquire.
    EXPECT_EQ(CallsNamed({"DynamicVBO::AcquireChunk", "DynamicVBO::CommitChunk"}),
              std::vector<std::string>({"DynamicVBO::CommitChunk(4, 0)", "DynamicVBO::AcquireChunk(16, 4, 0, 0, 0)"}));
    EXPECT_EQ(first.ran.load(), 1);
    // So does a producer acquiring from the dynamic buffer directly.
    m_Device.ClearCalls();
    DynamicVBOChunkHandle other;
    ASSERT_TRUE(m_Device.GetDynamicVBO().AcquireChunk16(8, 3, 0, kDynamicVBOTriangles, other));
    // Here the acquire is recorded on entry, before the pending chunk is committed, so the order
    // of the two calls is reversed.
    EXPECT_EQ(CallsNamed({"DynamicVBO::AcquireChunk", "DynamicVBO::CommitChunk"}),
              std::vector<std::string>({"DynamicVBO::AcquireChunk(8, 3, 2, 0, 0)", "DynamicVBO::CommitChunk(4, 0)"}));
    EXPECT_EQ(second.ran.load(), 1);
    EXPECT_FALSE(m_Device.GetGeometryJobTable().HasPendingDynamicVBOJob());
    // A directly acquired chunk is not the job table's to commit, so the test returns it itself
    // with nothing used.
    m_Device.GetDynamicVBO().CommitChunk(other, 0, 0);
}

TEST_F(GeometryJobTable, MappedJobsWriteTheirBuffersAndCompleteByJobIndex)
{
    GfxBuffer* vertices = MakeBuffer(64);
    GfxBuffer* indices = MakeBuffer(32);
    GfxBuffer* unmappable = MakeBuffer(64);
    m_Device.failingBuffer = unmappable;
    GeometryJobData data[2];
    GeometryJobInstruction instructions[2];
    // Entry 3 covers vertex bytes 8 to 31 and index bytes 4 to 9. The other instruction takes
    // bytes 16 to 19 of the same index buffer, so the ranges do not overlap.
    instructions[0] = {3, &data[0], vertices, 8, 24, indices, 4, 6};
    // Only the low 24 bits name the entry; the vertex mapping fails.
    instructions[1] = {0x01000005u, &data[1], unmappable, 0, 16, indices, 16, 4};
    m_Device.ClearCalls();
    m_Device.ScheduleGeometryJobs(&FillMapped, instructions, 2);

    EXPECT_NE(data[0].vertexData, nullptr);
    EXPECT_EQ(data[0].vertexSize, 24u);
    EXPECT_EQ(data[1].vertexData, nullptr) << "a failed mapping gives the job a null pointer";
    EXPECT_EQ(data[1].vertexSize, 16u) << "and the size";
    EXPECT_NE(data[1].indexData, nullptr);
    // The leading :: is required, since inside the test the plain name means the fixture class.
    const ::GeometryJobTable& table = m_Device.GetGeometryJobTable();
    EXPECT_TRUE(table.IsJobInUse(3) && table.IsJobInUse(5));
    EXPECT_FALSE(table.IsJobInUse(4));

    // A caller's value beyond 24 bits completes the entry of its low bits; an index past the table
    // completes nothing.
    m_Device.ClearCalls();
    // 0x7F000003 keeps 3 in its low 24 bits. The index 5000 adds no further end of write to the
    // list below.
    m_Device.CompleteGeometryJob(0x7F000003u);
    m_Device.CompleteGeometryJob(5000);
    EXPECT_EQ(CallsNamed({"EndBufferWrite"}), std::vector<std::string>({"EndBufferWrite(24)", "EndBufferWrite(6)"}));
    EXPECT_FALSE(table.IsJobInUse(3));
    const std::vector<uint8_t>& vb = m_Device.GetBuffer(vertices)->bytes;
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(vb[size_t(8 + i)], uint8_t(1 + i)) << i;
    // Bytes 7 and 32 border the mapped range on either side; zero there shows that the job stayed
    // inside it.
    EXPECT_EQ(vb[7], 0);
    EXPECT_EQ(vb[32], 0);

    // Only the index buffer of job 5 was mapped, so only it is ended.
    m_Device.ClearCalls();
    m_Device.CompleteAllGeometryJobs();
    EXPECT_EQ(CallsNamed({"EndBufferWrite"}), std::vector<std::string>({"EndBufferWrite(4)"}));
    EXPECT_EQ(m_Device.CountCalls("DynamicVBO::CommitChunk"), 0);
    const std::vector<uint8_t>& ib = m_Device.GetBuffer(indices)->bytes;
    EXPECT_EQ(std::vector<uint8_t>(ib.begin() + 16, ib.begin() + 20), std::vector<uint8_t>({101, 102, 103, 104}));
    EXPECT_FALSE(table.IsJobInUse(5));
}

// An entry holds one job at a time, so reusing index 2 forces the earlier job to finish and its
// buffer to be ended before the new mapping starts.
TEST_F(GeometryJobTable, SchedulingAnIndexInUseCompletesItFirst)
{
    GfxBuffer* first = MakeBuffer(16);
    GfxBuffer* second = MakeBuffer(16);
    GeometryJobData data[2];
    const GeometryJobInstruction a = {2, &data[0], first, 0, 16, nullptr, 0, 0};
    const GeometryJobInstruction b = {2, &data[1], second, 0, 8, nullptr, 0, 0};
    m_Device.ClearCalls();
    m_Device.ScheduleGeometryJobs(&FillMapped, &a, 1);
    m_Device.ScheduleGeometryJobs(&FillMapped, &b, 1);
    EXPECT_EQ(CallsNamed({"BeginBufferWrite", "EndBufferWrite"}),
              std::vector<std::string>({"BeginBufferWrite(0, 16)", "EndBufferWrite(16)", "BeginBufferWrite(0, 8)"}));
    EXPECT_EQ(m_Device.GetBuffer(first)->bytes[15], 16) << "the first job finished before its buffer was handed back";
    m_Device.CompleteAllGeometryJobs();
    // The list has not been cleared since before the first schedule, so it holds both ends of
    // writes; the first buffer is not ended a second time.
    EXPECT_EQ(CallsNamed({"EndBufferWrite"}), std::vector<std::string>({"EndBufferWrite(16)", "EndBufferWrite(8)"}));
    EXPECT_EQ(m_Device.GetBuffer(second)->bytes[7], 8);
}

TEST_F(GeometryJobTable, TemporaryMemoryIsUploadedInWholeElements)
{
    struct Case
    {
        uint64_t bufferSize;
        uint32_t stride;
        uint32_t size;
        // Size 44 is cut to the buffer's 40, which is five elements of 8. Size 30 with stride 12
        // drops to 24, stride 0 skips the rounding and keeps 30, and 10 bytes hold no whole
        // element of 16.
        size_t uploaded;
    };
    // As far as the buffer reaches, then down to whole elements.
    const Case cases[] = {{40, 8, 44, 40}, {64, 12, 30, 24}, {64, 0, 30, 30}, {64, 16, 10, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bufferSize << " " << c.stride << " " << c.size);
        GfxBuffer* buffer = MakeBuffer(c.bufferSize, c.stride);
        void* memory = nullptr;
        const GeometryJobTempInstruction instruction = {7, &memory, buffer, c.size};
        // Set before scheduling, because a worker may read it as soon as the job exists.
        s_TempBytes = c.size;
        s_PostScheduled.clear();
        m_Device.uploads.clear();
        m_Device.ScheduleGeometryJobsTempMemory(&FillTemp, &RememberFence, &instruction, 1);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u);
        EXPECT_EQ(s_PostScheduled.size(), 1u);
        EXPECT_TRUE(m_Device.GetGeometryJobTable().IsJobInUse(7));
        m_Device.CompleteGeometryJob(7);
        EXPECT_FALSE(m_Device.GetGeometryJobTable().IsJobInUse(7));
        if (c.uploaded == 0)
        {
            // With no whole element to send, the upload call is left out altogether rather than
            // made with size 0, so there is no entry to inspect.
            EXPECT_TRUE(m_Device.uploads.empty());
            continue;
        }
        ASSERT_EQ(m_Device.uploads.size(), 1u);
        EXPECT_EQ(m_Device.uploads[0].buffer, buffer);
        ASSERT_EQ(m_Device.uploads[0].bytes.size(), c.uploaded);
        for (size_t i = 0; i < c.uploaded; ++i)
            ASSERT_EQ(m_Device.uploads[0].bytes[i], uint8_t(i)) << i;
    }
    // An instruction without a compute buffer schedules nothing.
    void* memory = &s_TempBytes;
    const GeometryJobTempInstruction none = {8, &memory, nullptr, 16};
    m_Device.ScheduleGeometryJobsTempMemory(&FillTemp, &RememberFence, &none, 1);
    // The pointer was preset to a known address, so equality shows that the skipped instruction
    // left it alone instead of nulling it.
    EXPECT_EQ(memory, &s_TempBytes);
    EXPECT_FALSE(m_Device.GetGeometryJobTable().IsJobInUse(8));
}
}

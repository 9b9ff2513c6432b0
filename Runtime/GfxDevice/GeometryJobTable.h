#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
struct GfxBuffer;

// What a job writing into mapped device buffers receives: where to write (null where the buffer
// could not be mapped or none was given) and how many bytes were asked for on each side.
struct GeometryJobData
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    uint32_t vertexSize = 0;
    uint32_t indexSize = 0;
};

// One job that writes into a pair of device buffers: the job index (low 24 bits) names the table
// entry that keeps the mapping until the job is completed; data receives the mapped pointers and
// is what the job function is handed.
struct GeometryJobInstruction
{
    uint32_t jobIndex = 0;
    GeometryJobData* data = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t vertexSize = 0;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;
    uint32_t indexSize = 0;
};

// One job that writes into temporary memory which its completion uploads into a compute buffer:
// the table stores the memory's address (null when none could be had) at memoryOut, and the job
// function is handed memoryOut.
struct GeometryJobTempInstruction
{
    uint32_t jobIndex = 0;
    void** memoryOut = nullptr;
    GfxBuffer* computeBuffer = nullptr;
    uint32_t size = 0;
};

// One job of a set sharing a dynamic-buffer chunk: the caller gives counts and strides, the
// schedule fills in the job's pointers into the chunk (null for a side with no count or when no
// chunk could be had).
struct DynamicVBOGeometryJob
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexStride = 0;
    uint32_t indexStride = 0;
};

// The chunk a set of dynamic-buffer jobs writes into and the device whose buffer holds it; the
// caller submits it once the jobs are completed. No chunk: sequence index kNoChunk.
struct GeometryJobChunk
{
    DynamicVBOChunkHandle chunk;
    GfxDevice* device = nullptr;
};

// Told the fence of what was just scheduled, with the caller's data (the temporary-memory
// location, or the dynamic-buffer jobs' user data).
typedef void (*GeometryJobPostScheduleFunc)(const JobFence& fence, void* userData);

// The device's record of geometry jobs in flight: for each job index the buffers it mapped or the
// temporary memory it fills, with the job's fence, and at most one set of jobs filling a chunk of
// the device's dynamic buffer. Scheduling and completing run on the thread that owns the device;
// the jobs run on job workers and touch only the memory they were given, which the owner reads or
// hands to the GPU only after waiting for their fence. A job index stays in use from its schedule
// until its completion; scheduling it again completes it first.
class GeometryJobTable
{
public:
    static constexpr uint32_t kJobIndexMask = 0x00FFFFFFu;
    static constexpr int kMaxJobsPerBatch = 64;
    static constexpr size_t kReservedEntries = 128;

    explicit GeometryJobTable(MemLabelId label = kMemGfxDevice);
    ~GeometryJobTable();
    GeometryJobTable(const GeometryJobTable&) = delete;
    GeometryJobTable& operator=(const GeometryJobTable&) = delete;

    // Maps each instruction's buffers for writing and schedules jobFunction(instruction.data).
    void ScheduleJobs(GfxDevice& device, JobFunc jobFunction, const GeometryJobInstruction* instructions, uint32_t count);
    // Takes temporary memory for each instruction with a compute buffer and schedules
    // jobFunction(instruction.memoryOut); postSchedule, when given, is told each job's fence.
    void ScheduleJobsTempMemory(GfxDevice& device, JobFunc jobFunction, GeometryJobPostScheduleFunc postSchedule,
                                const GeometryJobTempInstruction* instructions, uint32_t count);
    // Lays the jobs out in one chunk of the device's dynamic buffer (strides kept: each job's data
    // starts at a multiple of its own stride), gives each job its pointers and runs
    // jobFunction(userData, i) for every job i (combineFunction(userData) once after, when given)
    // as one job-for-each; postSchedule, when given, is told its fence. The chunk goes to outChunk
    // and is committed by CompleteDynamicVBOJob.
    void ScheduleDynamicVBOJobs(GfxDevice& device, JobForEachFunc jobFunction, JobFunc combineFunction, GeometryJobPostScheduleFunc postSchedule,
                                void* userData, DynamicVBOGeometryJob* jobs, uint32_t count, int topology, GeometryJobChunk* outChunk);
    // Waits for the job and hands its memory back: the buffer writes ended, the temporary memory
    // uploaded and freed. An index outside the table completes nothing.
    void CompleteJob(GfxDevice& device, uint32_t jobIndex);
    void CompleteAll(GfxDevice& device);
    // Waits for the pending dynamic-buffer jobs and commits their chunk; nothing while none is
    // pending.
    void CompleteDynamicVBOJob(GfxDevice& device);
    // For a device going away: waits for every job and frees the temporary memory without
    // touching the device again.
    void ReleaseAll();

    bool HasPendingDynamicVBOJob() const { return m_ScheduledDynamicJobs != m_CompletedDynamicJobs; }
    // Whether the entry of a job index holds mapped buffers or temporary memory.
    bool IsJobInUse(uint32_t jobIndex) const;

private:
    struct Entry
    {
        GfxBuffer* vertexBuffer = nullptr;
        GfxBuffer* indexBuffer = nullptr;
        uint32_t vertexBytes = 0;
        uint32_t indexBytes = 0;
        JobFence fence;
        GfxBuffer* computeBuffer = nullptr;
        void* tempMemory = nullptr;
        uint64_t tempSize = 0;
    };
    struct PendingDynamicVBOJob
    {
        DynamicVBOChunkHandle chunk;
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        JobFence fence;
    };
    Entry& PrepareEntry(GfxDevice& device, uint32_t jobIndex);

    MemLabelId m_Label;
    dynamic_array<Entry> m_Entries;
    PendingDynamicVBOJob m_Pending;
    uint32_t m_ScheduledDynamicJobs = 0;
    uint32_t m_CompletedDynamicJobs = 0;
};

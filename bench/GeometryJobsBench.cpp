// Geometry jobs writing straight into the dynamic buffer.
// GeometryJobs: 64 jobs of 256 vertices of 24 bytes and 384 16-bit indices each, scheduled with
// ScheduleDynamicVBOGeometryJobs on the null device with 4 job workers into one shared chunk, then
// completed (the chunk committed) and submitted, a frame each; against the same job function over the same 64
// items run with ScheduleJobForEachDepends into one malloc'ed block at the same offsets, waited for
// with SyncFence and handed to the device with one UpdateBuffer of the block. The counter
// heapAllocsPerJob counts C-heap allocations per job after the first frame: the jobs make none,
// what it shows is the job system's occasional growth of its records.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include "AllocationCounter.h"
#include "EngineScope.h"
#include "JobWorkers.h"
#include "Runtime/GfxDevice/GeometryJobTable.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

// ratio-target: GeometryJobs <= 1.25

namespace
{
constexpr uint32_t kJobs = 64;
constexpr uint32_t kVertices = 256;
constexpr uint32_t kStride = 24;
constexpr uint32_t kIndices = 384;
constexpr uint32_t kVertexBytes = kVertices * kStride;
constexpr uint32_t kIndexBytes = kIndices * 2;

struct JobSet
{
    DynamicVBOGeometryJob jobs[kJobs];
    JobSet()
    {
        for (DynamicVBOGeometryJob& job : jobs)
            job.vertexCount = kVertices, job.indexCount = kIndices, job.vertexStride = kStride, job.indexStride = 2;
    }
};

// One quad strip of vertices (position, colour, uv) and its triangle indices, rebased on the job.
void WriteGeometry(void* userData, unsigned index)
{
    const DynamicVBOGeometryJob& job = static_cast<JobSet*>(userData)->jobs[index];
    if (job.vertexData == nullptr || job.indexData == nullptr)
        return;
    uint8_t* out = static_cast<uint8_t*>(job.vertexData);
    for (uint32_t v = 0; v < kVertices; ++v)
    {
        const float position[3] = {float(v >> 1), float(v & 1), float(index)};
        const uint32_t color = 0xFF000000u | (index << 8) | v;
        const float uv[2] = {float(v >> 1) * 0.125f, float(v & 1)};
        memcpy(out, position, 12);
        memcpy(out + 12, &color, 4);
        memcpy(out + 16, uv, 8);
        out += kStride;
    }
    uint16_t* indices = static_cast<uint16_t*>(job.indexData);
    const uint16_t base = uint16_t(index * kVertices);
    for (uint32_t q = 0; q < kIndices / 6; ++q)
    {
        const uint16_t c = uint16_t(base + q * 4);
        const uint16_t quad[6] = {c, uint16_t(c + 1), uint16_t(c + 2), uint16_t(c + 2), uint16_t(c + 1), uint16_t(c + 3)};
        memcpy(indices + q * 6, quad, sizeof(quad));
    }
}

void BM_GeometryJobs_Ours(benchmark::State& state)
{
    RestartJobSystem(4);
    // Workers still starting allocate, which the count below would take for the jobs'.
    WaitForStartingThreads();
    NullGfxDevice device;
    JobSet set;
    uint64_t allocations = 0;
    bool first = true;
    for (auto _ : state)
    {
        if (!first)
            StartCountingAllocations();
        GeometryJobChunk chunk;
        device.ScheduleDynamicVBOGeometryJobs(&WriteGeometry, nullptr, nullptr, &set, set.jobs, kJobs, kDynamicVBOTriangles, &chunk);
        device.CompleteAllGeometryJobs();
        device.GetDynamicVBO().SubmitChunk(chunk.chunk, nullptr, nullptr, 0);
        // One frame each: the dynamic buffer starts its chunks over, as the frame's end does.
        device.NewDynamicVBOFrame(GetMeshFrameIndex());
        AdvanceMeshFrameIndex();
        if (!first)
            allocations += StopCountingAllocations();
        first = false;
        if (chunk.chunk.vertexPointer == nullptr)
        {
            state.SkipWithError("no chunk");
            break;
        }
        benchmark::DoNotOptimize(chunk.chunk.vertexPointer);
    }
    const double perJob = state.iterations() > 1 ? double(allocations) / double((state.iterations() - 1) * kJobs) : 0.0;
    state.counters["heapAllocsPerJob"] = perJob;
    // The job system's own records still grow now and then (the anchor sees as many); an
    // allocation of the jobs' own would be one a job or more.
    if (perJob >= 0.5)
        state.SkipWithError("geometry jobs allocated from the heap after the first frame");
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_GeometryJobs_Ours)->UseRealTime();

void BM_GeometryJobs_Anchor(benchmark::State& state)
{
    RestartJobSystem(4);
    NullGfxDevice device;
    JobSet set;
    const size_t bytes = size_t(kJobs) * (kVertexBytes + kIndexBytes);
    uint8_t* block = static_cast<uint8_t*>(malloc(bytes));
    GfxBufferDesc desc;
    desc.size = bytes;
    desc.target = 1;
    desc.usage = 2;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    // The offsets the shared chunk gives: vertices one after the other, indices after them.
    for (uint32_t i = 0; i < kJobs; ++i)
    {
        set.jobs[i].vertexData = block + size_t(i) * kVertexBytes;
        set.jobs[i].indexData = block + size_t(kJobs) * kVertexBytes + size_t(i) * kIndexBytes;
    }
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEachDepends(fence, &WriteGeometry, &set, int(kJobs), nullptr, JobFence());
        SyncFence(fence);
        device.UpdateBuffer(buffer, block, 0);
        benchmark::DoNotOptimize(block);
    }
    device.DeleteBuffer(buffer);
    free(block);
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_GeometryJobs_Anchor)->UseRealTime();
}

// The job system against oneTBB, a plain mutex/condition-variable pool and a serial loop:
// many small jobs scheduled and completed, and a parallel for-each over a large array. The
// allocation counter shows the job system's steady state allocates nothing.
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>
#include <cmath>
#include <vector>
#include "bench/AllocationCounter.h"
#include "bench/MutexThreadPool.h"
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/JobSystem/JobQueue.h"
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Misc/RuntimeInitialize.h"

namespace
{
const int kSmallJobs = 1000;
const size_t kArraySize = size_t(1) << 22;
const int kSlotStride = 16;

// About a quarter of a microsecond of arithmetic on one cache line.
inline void SmallWork(float* slots, size_t index)
{
    float value = slots[index * kSlotStride];
    for (int i = 0; i < 64; ++i)
        value = value * 0.999f + 0.5f;
    slots[index * kSlotStride] = value;
}

inline void TransformRange(float* data, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        data[i] = std::sqrt(data[i] * 1.0001f + 0.5f);
}

struct SmallJobs
{
    std::vector<float> slots = std::vector<float>(kSmallJobs * kSlotStride, 1.0f);
    std::vector<JobFence> fences = std::vector<JobFence>(kSmallJobs);
    std::vector<size_t> indices;
    SmallJobs()
    {
        for (size_t i = 0; i < kSmallJobs; ++i)
            indices.push_back(i);
    }
    static void Run(void* data, unsigned index) { SmallWork(static_cast<SmallJobs*>(data)->slots.data(), index); }
};

struct SmallJobArgument
{
    SmallJobs* jobs;
    size_t index;
    static void Run(void* data)
    {
        SmallJobArgument* argument = static_cast<SmallJobArgument*>(data);
        SmallWork(argument->jobs->slots.data(), argument->index);
    }
};

struct LargeArray
{
    std::vector<float> data = std::vector<float>(kArraySize, 2.0f);
    JobRange ranges[64];
    int rangeCount = 0;
    static void Run(void* self, unsigned index)
    {
        LargeArray* array = static_cast<LargeArray*>(self);
        const JobRange& range = array->ranges[index];
        TransformRange(array->data.data(), size_t(range.startIndex), size_t(range.startIndex + range.rangeSize));
    }
    static void RunPool(void* self, size_t index) { Run(self, static_cast<unsigned>(index)); }
};

int ParallelThreads()
{
    return GetJobQueueThreadCount() + 1;
}

void ReportAllocations(benchmark::State& state, uint64_t allocations)
{
    state.counters["allocs_per_iter"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}

// Runs rounds until the job pools have grown to what the round needs at most: the groups a
// finished round leaves waiting to be recycled by a worker still count, so this takes a while.
template<class Round>
void WarmUpUntilNoAllocations(Round&& round)
{
    for (int attempt = 0; attempt < 60; ++attempt)
    {
        StartCountingAllocations();
        for (int i = 0; i < 100; ++i)
            round();
        if (StopCountingAllocations() == 0)
            return;
    }
}

std::vector<SmallJobArgument> MakeArguments(SmallJobs& jobs)
{
    std::vector<SmallJobArgument> arguments(kSmallJobs);
    for (size_t i = 0; i < kSmallJobs; ++i)
        arguments[i] = SmallJobArgument{ &jobs, i };
    return arguments;
}

// ---- many small jobs ----

void BM_SmallJobs_JobSystem_ScheduleEach(benchmark::State& state)
{
    SmallJobs jobs;
    std::vector<SmallJobArgument> arguments = MakeArguments(jobs);
    const int flags = static_cast<int>(state.range(0));
    auto round = [&] {
        for (int i = 0; i < kSmallJobs; ++i)
            ScheduleJob(jobs.fences[i], &SmallJobArgument::Run, &arguments[i], flags);
        for (JobFence& fence : jobs.fences)
            SyncFence(fence);
    };
    WarmUpUntilNoAllocations(round);
    StartCountingAllocations();
    for (auto _ : state)
        round();
    ReportAllocations(state, StopCountingAllocations());
    state.SetItemsProcessed(state.iterations() * kSmallJobs);
}
BENCHMARK(BM_SmallJobs_JobSystem_ScheduleEach)->Arg(kScheduleJobsDefault)->Arg(kScheduleJobsImmediately)->UseRealTime();

void BM_SmallJobs_JobSystem_Batch(benchmark::State& state)
{
    SmallJobs jobs;
    std::vector<SmallJobArgument> arguments = MakeArguments(jobs);
    auto round = [&] {
        JobBatchDispatcher dispatcher(kScheduleJobsDefault, -1);
        for (int i = 0; i < kSmallJobs; ++i)
            dispatcher.ScheduleJobDepends(jobs.fences[i], &SmallJobArgument::Run, &arguments[i], JobFence());
        dispatcher.KickJobs();
        for (JobFence& fence : jobs.fences)
            SyncFence(fence);
    };
    WarmUpUntilNoAllocations(round);
    StartCountingAllocations();
    for (auto _ : state)
        round();
    ReportAllocations(state, StopCountingAllocations());
    state.SetItemsProcessed(state.iterations() * kSmallJobs);
}
BENCHMARK(BM_SmallJobs_JobSystem_Batch)->UseRealTime();

void BM_SmallJobs_JobSystem_ForEach(benchmark::State& state)
{
    SmallJobs jobs;
    JobFence fence;
    WarmUpUntilNoAllocations([&] {
        ScheduleJobForEach(fence, &SmallJobs::Run, &jobs, kSmallJobs);
        SyncFence(fence);
    });
    StartCountingAllocations();
    for (auto _ : state)
    {
        ScheduleJobForEach(fence, &SmallJobs::Run, &jobs, kSmallJobs);
        SyncFence(fence);
    }
    ReportAllocations(state, StopCountingAllocations());
    state.SetItemsProcessed(state.iterations() * kSmallJobs);
}
BENCHMARK(BM_SmallJobs_JobSystem_ForEach)->UseRealTime();

void BM_SmallJobs_TBB_TaskGroup(benchmark::State& state)
{
    SmallJobs jobs;
    tbb::task_group group;
    StartCountingAllocations();
    for (auto _ : state)
    {
        for (int i = 0; i < kSmallJobs; ++i)
            group.run([&jobs, i] { SmallWork(jobs.slots.data(), size_t(i)); });
        group.wait();
    }
    ReportAllocations(state, StopCountingAllocations());
    state.SetItemsProcessed(state.iterations() * kSmallJobs);
}
BENCHMARK(BM_SmallJobs_TBB_TaskGroup)->UseRealTime();

void BM_SmallJobs_TBB_ParallelFor(benchmark::State& state)
{
    SmallJobs jobs;
    for (auto _ : state)
        tbb::parallel_for(0, kSmallJobs, [&jobs](int i) { SmallWork(jobs.slots.data(), size_t(i)); });
    state.SetItemsProcessed(state.iterations() * kSmallJobs);
}
BENCHMARK(BM_SmallJobs_TBB_ParallelFor)->UseRealTime();

void BM_SmallJobs_MutexPool(benchmark::State& state)
{
    SmallJobs jobs;
    MutexThreadPool pool(ParallelThreads());
    for (auto _ : state)
    {
        for (size_t i = 0; i < kSmallJobs; ++i)
            pool.Submit([](void* data, size_t index) { SmallWork(static_cast<SmallJobs*>(data)->slots.data(), index); }, &jobs, i);
        pool.WaitIdle();
    }
    state.SetItemsProcessed(state.iterations() * kSmallJobs);
}
BENCHMARK(BM_SmallJobs_MutexPool)->UseRealTime();

void BM_SmallJobs_Serial(benchmark::State& state)
{
    SmallJobs jobs;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kSmallJobs; ++i)
            SmallWork(jobs.slots.data(), i);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSmallJobs);
}
BENCHMARK(BM_SmallJobs_Serial)->UseRealTime();

// ---- parallel for-each over a large array ----

void BM_ParallelFor_JobSystem(benchmark::State& state)
{
    LargeArray array;
    // Four ranges a thread keeps the threads busy to the end without many tiny jobs.
    array.rangeCount = ConfigureBlockRanges(array.ranges, kArraySize, ParallelThreads() * 4 > 64 ? 64 : ParallelThreads() * 4);
    JobFence fence;
    WarmUpUntilNoAllocations([&] {
        ScheduleJobForEach(fence, &LargeArray::Run, &array, array.rangeCount);
        SyncFence(fence);
    });
    StartCountingAllocations();
    for (auto _ : state)
    {
        ScheduleJobForEach(fence, &LargeArray::Run, &array, array.rangeCount);
        SyncFence(fence);
    }
    ReportAllocations(state, StopCountingAllocations());
    state.SetItemsProcessed(state.iterations() * int64_t(kArraySize));
    state.counters["threads"] = ParallelThreads();
}
BENCHMARK(BM_ParallelFor_JobSystem)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ParallelFor_TBB(benchmark::State& state)
{
    LargeArray array;
    for (auto _ : state)
        tbb::parallel_for(tbb::blocked_range<size_t>(0, kArraySize),
                          [&array](const tbb::blocked_range<size_t>& range) { TransformRange(array.data.data(), range.begin(), range.end()); });
    state.SetItemsProcessed(state.iterations() * int64_t(kArraySize));
}
BENCHMARK(BM_ParallelFor_TBB)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ParallelFor_MutexPool(benchmark::State& state)
{
    LargeArray array;
    array.rangeCount = ConfigureBlockRanges(array.ranges, kArraySize, ParallelThreads() * 4 > 64 ? 64 : ParallelThreads() * 4);
    MutexThreadPool pool(ParallelThreads());
    for (auto _ : state)
    {
        for (int i = 0; i < array.rangeCount; ++i)
            pool.Submit(&LargeArray::RunPool, &array, size_t(i));
        pool.WaitIdle();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kArraySize));
}
BENCHMARK(BM_ParallelFor_MutexPool)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ParallelFor_Serial(benchmark::State& state)
{
    LargeArray array;
    for (auto _ : state)
    {
        TransformRange(array.data.data(), 0, kArraySize);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kArraySize));
}
BENCHMARK(BM_ParallelFor_Serial)->UseRealTime()->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RuntimeInitialize();
    InitializeJobSystem();
    // The same number of threads for every contender: the job system's workers plus the caller.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(ParallelThreads()));
    benchmark::RunSpecifiedBenchmarks();
    StopJobWorkers();
    CleanupJobSystem();
    RuntimeCleanup();
    benchmark::Shutdown();
    return 0;
}

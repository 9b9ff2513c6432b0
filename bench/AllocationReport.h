#pragma once
#include <benchmark/benchmark.h>
#include "bench/AllocationCounter.h"

// Counts from construction to Report: the C-heap calls and the engine allocations kept, per
// iteration of the benchmark loop.
struct AllocationReport
{
    int64_t engineBlocks = CountEngineLiveAllocations();
    AllocationReport() { StartCountingAllocations(); }
    void Report(benchmark::State& state)
    {
        const double iterations = double(state.iterations());
        state.counters["heap_calls_per_iteration"] = double(StopCountingAllocations()) / iterations;
        state.counters["engine_blocks_kept_per_iteration"] = double(CountEngineLiveAllocations() - engineBlocks) / iterations;
    }
};

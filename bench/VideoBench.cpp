// The video read-buffer pool against labelled allocation: a private-scheme read takes a 2 MiB
// buffer, fills a little of it and gives it back, as each chunk of a clip's answer does. The
// pool hands the same buffer out again; the anchor asks the memory manager each time.
#include <benchmark/benchmark.h>
#include <cstdint>
#include "Classes/Zelko/VideoReadBufferPool.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
const size_t kReadBytes = size_t(2) << 20;

// ratio-target: VideoReadBufferPool <= 0.5
void BM_VideoReadBufferPool_Ours(benchmark::State& state)
{
    for (auto _ : state)
    {
        uint8_t* buffer = static_cast<uint8_t*>(VideoReadBufferPool::Allocate(kReadBytes));
        buffer[0] = 1;
        buffer[kReadBytes - 1] = 2;
        benchmark::DoNotOptimize(buffer);
        VideoReadBufferPool::Release(buffer, kReadBytes);
    }
    VideoReadBufferPool::Destroy();
}
BENCHMARK(BM_VideoReadBufferPool_Ours);

void BM_VideoReadBufferPool_Anchor(benchmark::State& state)
{
    for (auto _ : state)
    {
        uint8_t* buffer = static_cast<uint8_t*>(MallocWithLabel(kReadBytes, VideoReadBufferPool::kAlignment, kMemVideo, kAllocateOptionNone, __FILE__, __LINE__));
        buffer[0] = 1;
        buffer[kReadBytes - 1] = 2;
        benchmark::DoNotOptimize(buffer);
        FreeWithLabel(buffer, kMemVideo);
    }
}
BENCHMARK(BM_VideoReadBufferPool_Anchor);
}

BENCHMARK_MAIN();

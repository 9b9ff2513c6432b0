// A frame of constant data through the Metal device's scratch pool: 4,096 blocks of 256 bytes,
// 64-byte aligned, each with its allocation record filled, through MetalScratchBuffer::Allocate
// on the software Metal device, against the same bump through a std::vector<uint8_t> under a
// std::mutex with the same alignment and the same record stamped. Frames complete two behind, so
// the pool reuses its buffers as the device does.
// A frame of a dynamic buffer: 16 KiB written into a dynamic BufferMetal through its write pair
// (each frame's write moves it to fresh memory of its pool, the GPU two frames behind), against a
// memcpy of 16 KiB into the next of four rotating blocks.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"

// ratio-target: MetalScratchAllocate <= 1.5
// ratio-target: MetalBufferWrite <= 1.5

namespace
{
constexpr int kBlocks = 4096;
constexpr uint32_t kBlockSize = 256;
constexpr uint32_t kAlignment = 64;
constexpr uint32_t kPoolSize = 4 * 1024 * 1024;

void BM_MetalScratchAllocate_Ours(benchmark::State& state)
{
    metalsw::MTLDevice* device = metalsw::MTLCreateSystemDefaultDevice();
    SetMetalDevice(device);
    metalsw::Release(device);
    ResetMetalFrameIndices();
    {
        MetalScratchBuffer pool(0, kPoolSize, 16, 4);
        ScratchAllocation allocation;
        for (auto _ : state)
        {
            const int32_t frame = AdvanceCurrentFrameIndex();
            SetCompletedFrameIndex(frame - 2);
            pool.Update();
            for (int i = 0; i < kBlocks; ++i)
                benchmark::DoNotOptimize(pool.Allocate(kBlockSize, &allocation, kAlignment));
            benchmark::ClobberMemory();
        }
    }
    SetMetalDevice(nullptr);
    ResetMetalFrameIndices();
}

// The bump a pool does at its simplest: one buffer, one lock, the same record.
struct AnchorRecord
{
    std::vector<uint8_t>* buffer = nullptr;
    uint8_t* contents = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
    int32_t frame = 0;
};

void BM_MetalScratchAllocate_Anchor(benchmark::State& state)
{
    std::vector<uint8_t> buffer(kPoolSize);
    std::mutex lock;
    uint64_t offset = 0;
    int32_t frame = 0;
    AnchorRecord record;
    for (auto _ : state)
    {
        ++frame;
        offset = 0;
        for (int i = 0; i < kBlocks; ++i)
        {
            std::lock_guard<std::mutex> guard(lock);
            const uint64_t start = (offset + kAlignment - 1) / kAlignment * kAlignment;
            uint8_t* bytes = nullptr;
            if (start + kBlockSize <= buffer.size())
            {
                record.buffer = &buffer;
                record.contents = buffer.data();
                record.offset = uint32_t(start);
                record.size = kBlockSize;
                record.frame = frame;
                offset = start + kBlockSize;
                bytes = buffer.data() + start;
            }
            benchmark::DoNotOptimize(bytes);
        }
        benchmark::ClobberMemory();
    }
}
constexpr size_t kWriteSize = 16 * 1024;

void BM_MetalBufferWrite_Ours(benchmark::State& state)
{
    metalsw::MTLDevice* device = metalsw::MTLCreateSystemDefaultDevice();
    SetMetalDevice(device);
    metalsw::Release(device);
    ResetMetalFrameIndices();
    std::vector<uint8_t> source(kWriteSize, 0x5A);
    {
        GfxBufferDesc description;
        description.size = kWriteSize;
        description.target = 1;
        description.usage = 1;
        BufferMetal buffer(description);
        buffer.Initialize(nullptr, false, nullptr);
        for (auto _ : state)
        {
            const int32_t frame = AdvanceCurrentFrameIndex();
            SetCompletedFrameIndex(frame - 2);
            void* target = buffer.BeginWrite(0, kWriteSize);
            memcpy(target, source.data(), kWriteSize);
            buffer.EndWrite();
            benchmark::ClobberMemory();
        }
    }
    SetMetalDevice(nullptr);
    ResetMetalFrameIndices();
}

void BM_MetalBufferWrite_Anchor(benchmark::State& state)
{
    std::vector<uint8_t> source(kWriteSize, 0x5A);
    std::vector<uint8_t> blocks(4 * kWriteSize);
    size_t next = 0;
    for (auto _ : state)
    {
        memcpy(blocks.data() + next * kWriteSize, source.data(), kWriteSize);
        next = (next + 1) % 4;
        benchmark::ClobberMemory();
    }
}
}  // namespace

BENCHMARK(BM_MetalScratchAllocate_Ours);
BENCHMARK(BM_MetalScratchAllocate_Anchor);
BENCHMARK(BM_MetalBufferWrite_Ours);
BENCHMARK(BM_MetalBufferWrite_Anchor);

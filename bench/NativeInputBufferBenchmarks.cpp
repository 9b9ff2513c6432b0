// Queueing into the native input event buffer beside the obvious alternatives: from four
// threads against a mutex-guarded vector append of the same bytes (each with one reader emptying
// it all the time), and on the main thread against a copy into a pre-sized buffer.
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>
#include "Runtime/Input/NativeInputBuffer.h"
#include "Runtime/Threading/Thread.h"

// ratio-target: QueueInputEventThreads <= 1.0
// ratio-target: QueueInputEventMainThread <= 1.5

namespace
{
constexpr uint16_t kEventSize = 64;
constexpr int kEventsPerDrain = 1024;

void MakeEvent(uint8_t (&event)[kEventSize])
{
    InitInputStateEvent(event, kEventSize, 1, InputFourCC("BNCH"));
}

void IgnoreEvent(const InputEventHeader*, void*) {}

// One reader for the producers of a multi-threaded run: started by thread 0 before the timed
// loop, stopped by it once every producer has finished.
template<class Reader>
struct ConcurrentReader
{
    std::atomic<int> finished{0};
    std::atomic<bool> stop{false};
    std::thread thread;

    void Start(const benchmark::State& state, Reader read)
    {
        if (state.thread_index() != 0)
            return;
        finished.store(0);
        stop.store(false);
        thread = std::thread([this, read] {
            while (!stop.load(std::memory_order_acquire))
            {
                read();
                std::this_thread::yield();
            }
            read();
        });
    }
    void Finish(const benchmark::State& state)
    {
        finished.fetch_add(1);
        if (state.thread_index() != 0)
            return;
        while (finished.load() < state.threads())
            std::this_thread::yield();
        stop.store(true, std::memory_order_release);
        thread.join();
    }
};

InputEventBuffer* s_ThreadsBuffer = nullptr;
struct BufferReader
{
    void operator()() const { s_ThreadsBuffer->Drain(&IgnoreEvent, nullptr); }
};
ConcurrentReader<BufferReader> s_BufferReader;

void BM_QueueInputEventThreads_Ours(benchmark::State& state)
{
    if (state.thread_index() == 0)
        s_ThreadsBuffer = new InputEventBuffer();
    s_BufferReader.Start(state, BufferReader());
    uint8_t event[kEventSize];
    MakeEvent(event);
    for (auto _ : state)
        benchmark::DoNotOptimize(s_ThreadsBuffer->QueueEvent(event));
    s_BufferReader.Finish(state);
    if (state.thread_index() == 0)
    {
        state.counters["dropped"] = double(s_ThreadsBuffer->GetDroppedEventCount());
        delete s_ThreadsBuffer;
        s_ThreadsBuffer = nullptr;
    }
}
BENCHMARK(BM_QueueInputEventThreads_Ours)->Threads(4)->UseRealTime();

std::mutex s_VectorMutex;
std::vector<uint8_t> s_Vector;
struct VectorReader
{
    void operator()() const
    {
        std::vector<uint8_t> taken;
        {
            std::lock_guard<std::mutex> hold(s_VectorMutex);
            taken.swap(s_Vector);
        }
        benchmark::DoNotOptimize(taken.data());
    }
};
ConcurrentReader<VectorReader> s_VectorReader;

void BM_QueueInputEventThreads_Anchor(benchmark::State& state)
{
    s_VectorReader.Start(state, VectorReader());
    uint8_t event[kEventSize];
    MakeEvent(event);
    for (auto _ : state)
    {
        std::lock_guard<std::mutex> hold(s_VectorMutex);
        s_Vector.insert(s_Vector.end(), event, event + kEventSize);
    }
    s_VectorReader.Finish(state);
}
BENCHMARK(BM_QueueInputEventThreads_Anchor)->Threads(4)->UseRealTime();

void BM_QueueInputEventMainThread_Ours(benchmark::State& state)
{
    SetCurrentThreadAsMainThread();
    InputEventBuffer buffer;
    uint8_t event[kEventSize];
    MakeEvent(event);
    int queued = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(buffer.QueueEvent(event));
        if (++queued == kEventsPerDrain)
        {
            state.PauseTiming();
            buffer.Drain(&IgnoreEvent, nullptr);
            queued = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_QueueInputEventMainThread_Ours);

void BM_QueueInputEventMainThread_Anchor(benchmark::State& state)
{
    std::vector<uint8_t> buffer(size_t(kEventsPerDrain) * kEventSize);
    uint8_t event[kEventSize];
    MakeEvent(event);
    int queued = 0;
    for (auto _ : state)
    {
        memcpy(buffer.data() + size_t(queued) * kEventSize, event, kEventSize);
        benchmark::ClobberMemory();
        if (++queued == kEventsPerDrain)
        {
            state.PauseTiming();
            benchmark::DoNotOptimize(buffer.data());
            queued = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_QueueInputEventMainThread_Anchor);
}
BENCHMARK_MAIN();

// Queueing into the native input event buffer against plain code that takes the same steps: from
// four threads against a mutex-guarded vector that also assigns the atomic event id and the
// event's offset, writes the record's length word, counts the event in an atomic event count and
// holds at most as many bytes of records as the buffer's 8192-byte ring, waiting for room as the
// buffer's producers do (each with one reader emptying it all the time); and on the main thread
// against checking the size, rounding the offset, assigning an atomic id and copying the event
// around it into a growing vector.
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Input/NativeInputBuffer.h"
#include "Runtime/Threading/ProcessorPause.h"
#include "Runtime/Threading/Thread.h"

// ratio-target: QueueInputEventThreads <= 1.5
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

std::atomic<uint32_t> s_AnchorEventId{0};

uint32_t RoundUp4(uint32_t value) { return (value + 3u) & ~3u; }

// The anchors' own copy: the bytes before and after the id word, then the id, into the store and
// back into the caller's event, as the buffer does.
void CopyAroundId(uint8_t* stored, uint8_t* event, uint32_t size, uint32_t eventId)
{
    memcpy(stored, event, 8);
    memcpy(stored + 12, event + 12, size - 12);
    memcpy(stored + 8, &eventId, 4);
    memcpy(event + 8, &eventId, 4);
}

bool AnchorSizeIsValid(const uint8_t* event, uint32_t& size)
{
    uint16_t bytes;
    memcpy(&bytes, event + 4, 2);
    size = bytes;
    return size >= 12 && size <= 1024;
}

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

// The four-producer anchor's store: records of a 4-byte length and the event, each taking
// (length + 7) & ~3 bytes like the ring's, never filling the 8192 bytes completely.
std::mutex s_VectorMutex;
std::vector<uint8_t> s_Vector;
std::atomic<uint64_t> s_VectorEventCount{0};
std::atomic<uint64_t> s_VectorDropped{0};

uint32_t AnchorRecordSize(uint32_t length) { return (length + 7u) & ~3u; }

// The reader swaps the records out under the lock and counts them off outside it; the two vectors
// keep their capacity, so neither side allocates once both have grown.
struct VectorReader
{
    void operator()() const
    {
        static std::vector<uint8_t> taken;
        {
            std::lock_guard<std::mutex> hold(s_VectorMutex);
            taken.swap(s_Vector);
        }
        uint64_t events = 0;
        for (size_t offset = 0; offset < taken.size();)
        {
            uint32_t length;
            memcpy(&length, taken.data() + offset, 4);
            IgnoreEvent(reinterpret_cast<const InputEventHeader*>(taken.data() + offset + 4), nullptr);
            offset += AnchorRecordSize(length);
            ++events;
        }
        if (events != 0)
            s_VectorEventCount.fetch_sub(events);
        taken.clear();
    }
};
ConcurrentReader<VectorReader> s_VectorReader;

// Stores the record when the bounded store has room; false when it is full.
bool TryStoreRecord(uint8_t* event, uint32_t size, uint32_t eventId)
{
    std::lock_guard<std::mutex> hold(s_VectorMutex);
    const uint32_t used = uint32_t(s_Vector.size());
    if (used + AnchorRecordSize(size) >= uint32_t(kInputRingSize))
        return false;
    s_Vector.resize(used + AnchorRecordSize(size));
    memcpy(s_Vector.data() + used, &size, 4);
    CopyAroundId(s_Vector.data() + used + 4, event, size, eventId);
    return true;
}

// The buffer's wait for room, written out: four spins with a doubling pause, 64 yields, then 1 ms
// sleeps until a tenth of a second has passed, and the event is dropped.
bool StoreRecordWaiting(uint8_t* event, uint32_t size, uint32_t eventId)
{
    int backoff = 1;
    for (int attempt = 0; attempt < 4 + 64; ++attempt)
    {
        if (attempt < 4)
        {
            for (int i = 0; i < backoff; ++i)
                ProcessorPause();
            backoff *= 2;
        }
        else
            sched_yield();
        if (TryStoreRecord(event, size, eventId))
            return true;
    }
    const double giveUp = GetTimeSinceStartup() + kInputRingWaitSeconds;
    while (GetTimeSinceStartup() < giveUp)
    {
        Thread::Sleep(0.001);
        if (TryStoreRecord(event, size, eventId))
            return true;
    }
    return false;
}

void BM_QueueInputEventThreads_Anchor(benchmark::State& state)
{
    if (state.thread_index() == 0)
    {
        s_Vector.reserve(kInputRingSize);
        s_VectorDropped.store(0);
    }
    s_VectorReader.Start(state, VectorReader());
    uint8_t event[kEventSize];
    MakeEvent(event);
    for (auto _ : state)
    {
        uint32_t size;
        if (!AnchorSizeIsValid(event, size))
            continue;
        const uint32_t eventId = s_AnchorEventId.fetch_add(1, std::memory_order_relaxed);
        if (!TryStoreRecord(event, size, eventId) && !StoreRecordWaiting(event, size, eventId))
        {
            s_VectorDropped.fetch_add(1);
            continue;
        }
        s_VectorEventCount.fetch_add(1, std::memory_order_relaxed);
    }
    s_VectorReader.Finish(state);
    if (state.thread_index() == 0)
        state.counters["dropped"] = double(s_VectorDropped.load());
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
    std::vector<uint8_t> buffer;
    uint32_t writeOffset = 0;
    uint8_t event[kEventSize];
    MakeEvent(event);
    int queued = 0;
    for (auto _ : state)
    {
        uint32_t size;
        if (AnchorSizeIsValid(event, size))
        {
            const uint32_t offset = RoundUp4(writeOffset);
            if (offset + size > buffer.size())
                buffer.resize(size_t(offset + size) * 2);
            CopyAroundId(buffer.data() + offset, event, size, s_AnchorEventId.fetch_add(1));
            writeOffset = offset + size;
        }
        benchmark::ClobberMemory();
        if (++queued == kEventsPerDrain)
        {
            state.PauseTiming();
            benchmark::DoNotOptimize(buffer.data());
            queued = 0;
            writeOffset = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_QueueInputEventMainThread_Anchor);
}
BENCHMARK_MAIN();

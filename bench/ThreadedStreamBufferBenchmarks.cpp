// The threaded stream buffer moving bytes from one thread to another, against a minimal
// single-writer ring of the same geometry, memcpy bandwidth (the upper limit: one thread
// copying the same bytes once) and a queue of chunks guarded by a mutex and condition variables.
#include <benchmark/benchmark.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>
#include "bench/AllocationCounter.h"
#include "bench/TwoCorePlacement.h"
#include "Runtime/Threading/ThreadedStreamBuffer.h"

namespace
{
const uint32_t kRingSize = 256 * 1024;
const uint32_t kChunkSize = 4096;
const uint32_t kRecordSize = 64 * 1024;
const int kRecordsPerIteration = 256;  // 16 MB an iteration
const int kCommandsPerIteration = 200000;

struct Command
{
    uint32_t kind;
    uint32_t argument;
    uint64_t payload;
};

std::atomic<int> s_ReaderSleeps(0);
std::atomic<int> s_WriterSleeps(0);
void CountReaderSleep(bool waiting) { if (waiting) s_ReaderSleeps.fetch_add(1, std::memory_order_relaxed); }
void CountWriterSleep(bool waiting) { if (waiting) s_WriterSleeps.fetch_add(1, std::memory_order_relaxed); }

void ReportSleeps(benchmark::State& state)
{
    state.counters["reader_sleeps"] = benchmark::Counter(s_ReaderSleeps.exchange(0), benchmark::Counter::kAvgIterations);
    state.counters["writer_sleeps"] = benchmark::Counter(s_WriterSleeps.exchange(0), benchmark::Counter::kAvgIterations);
}

void WatchSleeps(ThreadedStreamBuffer& buffer)
{
    s_ReaderSleeps.store(0);
    s_WriterSleeps.store(0);
    buffer.SetReaderWaitCallback(&CountReaderSleep);
    buffer.SetWriterWaitCallback(&CountWriterSleep);
}

// Records of 64 KB in 4 KB chunks through a 256 KB ring, asking for 16-byte and for 64-byte
// chunk alignment. The ring puts chunks this large on a cache line either way, as the anchor's
// chunks are: the pairs show that the alignment asked costs nothing.
void StreamRecords(benchmark::State& state, uint32_t alignment)
{
    const TwoCorePlacement placement;
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, kRingSize);
    WatchSleeps(buffer);
    std::vector<uint8_t> source(kRecordSize, 1);
    std::vector<uint8_t> destination(kRecordSize);
    const int64_t iterations = state.max_iterations;
    std::thread reader([&] {
        placement.PlaceSecondThread();
        for (int64_t i = 0; i < iterations * kRecordsPerIteration; ++i)
            buffer.ReadStreamingData(destination.data(), kRecordSize, false, alignment, kChunkSize);
    });
    StartCountingAllocations();
    for (auto _ : state)
    {
        for (int r = 0; r < kRecordsPerIteration; ++r)
            buffer.WriteStreamingData(source.data(), kRecordSize, false, alignment, kChunkSize);
    }
    buffer.WriteSubmitData();
    uint64_t allocations = StopCountingAllocations();
    reader.join();
    state.counters["allocs_per_iter"] = benchmark::Counter(double(allocations) / double(state.iterations()));
    ReportSleeps(state);
    state.SetBytesProcessed(state.iterations() * int64_t(kRecordSize) * kRecordsPerIteration);
}

void BM_StreamRecords64K_Ours(benchmark::State& state)
{
    StreamRecords(state, 16);
}

void BM_StreamRecords64KLineAligned_Ours(benchmark::State& state)
{
    StreamRecords(state, 64);
}

// The least a single-writer, single-reader ring of the same geometry does: a 256 KB ring of
// 4 KB chunks, each side copying its chunk and publishing its running total with one release
// store, and waiting by spinning and then yielding; no record headers, no sleeping, no signals.
class MinimalChunkRing
{
public:
    MinimalChunkRing(uint32_t size, uint32_t chunk) : m_Storage(size), m_Size(size), m_Chunk(chunk) {}

    void Write(const uint8_t* data)
    {
        while (m_WriterTotal + m_Chunk - m_SeenRead > m_Size)
        {
            m_SeenRead = m_ReadTotal.load(std::memory_order_acquire);
            if (m_WriterTotal + m_Chunk - m_SeenRead > m_Size)
                Wait(m_WriterSpins);
        }
        memcpy(m_Storage.data() + m_WriterTotal % m_Size, data, m_Chunk);
        m_WriterTotal += m_Chunk;
        m_WriteTotal.store(m_WriterTotal, std::memory_order_release);
    }

    void Read(uint8_t* data)
    {
        while (m_SeenWritten - m_ReaderTotal < m_Chunk)
        {
            m_SeenWritten = m_WriteTotal.load(std::memory_order_acquire);
            if (m_SeenWritten - m_ReaderTotal < m_Chunk)
                Wait(m_ReaderSpins);
        }
        memcpy(data, m_Storage.data() + m_ReaderTotal % m_Size, m_Chunk);
        m_ReaderTotal += m_Chunk;
        m_ReadTotal.store(m_ReaderTotal, std::memory_order_release);
    }

private:
    static void Wait(uint64_t& spins)
    {
        if (++spins % 1024 == 0)
            std::this_thread::yield();
#if defined(__x86_64__)
        else
            __builtin_ia32_pause();
#endif
    }

    std::vector<uint8_t> m_Storage;
    uint32_t m_Size;
    uint32_t m_Chunk;
    alignas(64) std::atomic<uint64_t> m_WriteTotal{ 0 };
    alignas(64) std::atomic<uint64_t> m_ReadTotal{ 0 };
    alignas(64) uint64_t m_WriterTotal = 0;
    uint64_t m_SeenRead = 0;
    uint64_t m_WriterSpins = 0;
    alignas(64) uint64_t m_ReaderTotal = 0;
    uint64_t m_SeenWritten = 0;
    uint64_t m_ReaderSpins = 0;
};

// The records' bytes as 4 KB chunks from this thread through push to a reader thread's pop.
template<class Push, class Pop>
void StreamChunks(benchmark::State& state, Push push, Pop pop)
{
    const TwoCorePlacement placement;
    std::vector<uint8_t> source(kRecordSize, 1);
    std::vector<uint8_t> destination(kRecordSize);
    const int64_t chunks = state.max_iterations * kRecordsPerIteration * (kRecordSize / kChunkSize);
    std::thread reader([&] {
        placement.PlaceSecondThread();
        for (int64_t i = 0; i < chunks; ++i)
            pop(destination.data() + (i % (kRecordSize / kChunkSize)) * kChunkSize);
    });
    for (auto _ : state)
    {
        for (int r = 0; r < kRecordsPerIteration; ++r)
            for (uint32_t offset = 0; offset < kRecordSize; offset += kChunkSize)
                push(source.data() + offset);
    }
    reader.join();
    state.SetBytesProcessed(state.iterations() * int64_t(kRecordSize) * kRecordsPerIteration);
}

void BM_StreamRecords64K_Anchor(benchmark::State& state)
{
    MinimalChunkRing ring(kRingSize, kChunkSize);
    StreamChunks(state, [&](const uint8_t* data) { ring.Write(data); }, [&](uint8_t* data) { ring.Read(data); });
}

// Throughput ratios: ours / anchor in bytes per second.
// ratio-target: StreamRecords64K >= 0.8
BENCHMARK(BM_StreamRecords64K_Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamRecords64K_Anchor)->UseRealTime()->Unit(benchmark::kMillisecond);
// ratio-target: StreamRecords64KLineAligned >= 0.8
BENCHMARK(BM_StreamRecords64KLineAligned_Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamRecords64K_Anchor)->Name("BM_StreamRecords64KLineAligned_Anchor")->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StreamRecords64K_Memcpy(benchmark::State& state)
{
    // The same bytes through one copy into a ring-sized area, as a writer alone would copy them:
    // the bandwidth limit of one thread.
    std::vector<uint8_t> source(kRecordSize, 1);
    std::vector<uint8_t> ring(kRingSize);
    for (auto _ : state)
    {
        uint32_t position = 0;
        for (int r = 0; r < kRecordsPerIteration; ++r)
        {
            for (uint32_t offset = 0; offset < kRecordSize; offset += kChunkSize)
            {
                if (position + kChunkSize > kRingSize)
                    position = 0;
                memcpy(ring.data() + position, source.data() + offset, kChunkSize);
                position += kChunkSize;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kRecordSize) * kRecordsPerIteration);
}
BENCHMARK(BM_StreamRecords64K_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);

// A bounded ring of fixed-size slots under one mutex: the writer copies a chunk in, the reader
// copies it out.
class MutexChunkQueue
{
public:
    MutexChunkQueue(uint32_t slotSize, uint32_t slots) : m_SlotSize(slotSize), m_Storage(size_t(slotSize) * slots), m_Slots(slots), m_Lengths(slots) {}

    void Push(const void* data, uint32_t length)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_NotFull.wait(lock, [this] { return m_Count < m_Slots; });
        uint32_t slot = (m_Head + m_Count) % m_Slots;
        memcpy(m_Storage.data() + size_t(slot) * m_SlotSize, data, length);
        m_Lengths[slot] = length;
        ++m_Count;
        lock.unlock();
        m_NotEmpty.notify_one();
    }

    uint32_t Pop(void* data)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_NotEmpty.wait(lock, [this] { return m_Count > 0; });
        uint32_t length = m_Lengths[m_Head];
        memcpy(data, m_Storage.data() + size_t(m_Head) * m_SlotSize, length);
        m_Head = (m_Head + 1) % m_Slots;
        --m_Count;
        lock.unlock();
        m_NotFull.notify_one();
        return length;
    }

private:
    uint32_t m_SlotSize;
    std::vector<uint8_t> m_Storage;
    uint32_t m_Slots;
    std::vector<uint32_t> m_Lengths;
    uint32_t m_Head = 0;
    uint32_t m_Count = 0;
    std::mutex m_Mutex;
    std::condition_variable m_NotFull;
    std::condition_variable m_NotEmpty;
};

void BM_Stream_MutexQueue(benchmark::State& state)
{
    MutexChunkQueue queue(kChunkSize, kRingSize / kChunkSize);
    StreamChunks(state, [&](const uint8_t* data) { queue.Push(data, kChunkSize); }, [&](uint8_t* data) { queue.Pop(data); });
}
BENCHMARK(BM_Stream_MutexQueue)->UseRealTime()->Unit(benchmark::kMillisecond);

// Small commands, the graphics client's typical traffic.
void BM_Commands_ThreadedStreamBuffer(benchmark::State& state)
{
    const TwoCorePlacement placement;
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, kRingSize);
    WatchSleeps(buffer);
    const int64_t iterations = state.max_iterations;
    uint64_t checksum = 0;
    std::thread reader([&] {
        placement.PlaceSecondThread();
        for (int64_t i = 0; i < iterations * kCommandsPerIteration; ++i)
        {
            Command command = buffer.ReadValueType<Command>();
            checksum += command.payload;
            if ((i & 63) == 63)
                buffer.ReadReleaseData();
        }
        buffer.ReadReleaseData();
    });
    StartCountingAllocations();
    for (auto _ : state)
    {
        for (int i = 0; i < kCommandsPerIteration; ++i)
        {
            buffer.WriteValueType(Command{ 1, uint32_t(i), uint64_t(i) });
            if ((i & 63) == 63)
                buffer.WriteSubmitData();
        }
    }
    buffer.WriteSubmitData();
    uint64_t allocations = StopCountingAllocations();
    reader.join();
    benchmark::DoNotOptimize(checksum);
    state.counters["allocs_per_iter"] = benchmark::Counter(double(allocations) / double(state.iterations()));
    ReportSleeps(state);
    state.SetItemsProcessed(state.iterations() * kCommandsPerIteration);
}
BENCHMARK(BM_Commands_ThreadedStreamBuffer)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Commands_MutexQueue(benchmark::State& state)
{
    const TwoCorePlacement placement;
    MutexChunkQueue queue(sizeof(Command), kRingSize / sizeof(Command));
    const int64_t commands = state.max_iterations * kCommandsPerIteration;
    uint64_t checksum = 0;
    std::thread reader([&] {
        placement.PlaceSecondThread();
        Command command;
        for (int64_t i = 0; i < commands; ++i)
        {
            queue.Pop(&command);
            checksum += command.payload;
        }
    });
    for (auto _ : state)
    {
        for (int i = 0; i < kCommandsPerIteration; ++i)
        {
            Command command{ 1, uint32_t(i), uint64_t(i) };
            queue.Push(&command, sizeof(command));
        }
    }
    reader.join();
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * kCommandsPerIteration);
}
BENCHMARK(BM_Commands_MutexQueue)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();

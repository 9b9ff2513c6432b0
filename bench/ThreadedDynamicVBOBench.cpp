// Dynamic geometry through the threaded device client: a producer acquires a 1 MiB chunk, writes
// it, commits and submits it through the client while the worker streams it into the null
// device's dynamic buffer; against handing the same 1 MiB, written the same way, through a plain
// single-producer, single-consumer ring of the client's ring size (std::atomic head and tail,
// 4,096-byte pieces) into a CPU buffer on a second thread. Both measure the wall time of a chunk
// arriving, the consumer running beside the producer; the client's chunk is a frame's (the real
// buffer starts each frame's chunks over).
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Memory/MemoryManager.h"

// ratio-target: ThreadedDynamicVBO <= 1.5

namespace
{
constexpr uint32_t kStride = 32;
constexpr uint32_t kVertices = 32768;
constexpr size_t kChunkBytes = size_t(kStride) * kVertices;
constexpr size_t kRingBytes = 0x800000;
constexpr size_t kPiece = 4096;

// What the producer writes into its chunk, the same on both sides.
void FillChunk(uint8_t* bytes, uint32_t round)
{
    for (size_t i = 0; i < kChunkBytes; i += 4)
    {
        const uint32_t value = uint32_t(i) ^ round;
        memcpy(bytes + i, &value, 4);
    }
}

// A ring of bytes between one producer and one consumer thread, in pieces.
class PieceRing
{
public:
    PieceRing() : m_Bytes(kRingBytes), m_Destination(kChunkBytes), m_Consumer([this] { Consume(); }) {}
    ~PieceRing()
    {
        m_Stop.store(true, std::memory_order_release);
        m_Consumer.join();
    }
    void Push(const uint8_t* bytes, size_t size)
    {
        for (size_t offset = 0; offset < size; offset += kPiece)
        {
            const size_t head = m_Head.load(std::memory_order_relaxed);
            while (head - m_Tail.load(std::memory_order_acquire) + kPiece > kRingBytes)
                std::this_thread::yield();
            memcpy(m_Bytes.data() + head % kRingBytes, bytes + offset, kPiece);
            m_Head.store(head + kPiece, std::memory_order_release);
        }
    }
    // Returns once the consumer has taken everything pushed.
    void Drain() const
    {
        while (m_Tail.load(std::memory_order_acquire) != m_Head.load(std::memory_order_acquire))
            std::this_thread::yield();
    }

private:
    void Consume()
    {
        size_t written = 0;
        while (!m_Stop.load(std::memory_order_acquire))
        {
            const size_t tail = m_Tail.load(std::memory_order_relaxed);
            if (tail == m_Head.load(std::memory_order_acquire))
            {
                std::this_thread::yield();
                continue;
            }
            memcpy(m_Destination.data() + written, m_Bytes.data() + tail % kRingBytes, kPiece);
            written = (written + kPiece) % kChunkBytes;
            m_Tail.store(tail + kPiece, std::memory_order_release);
        }
    }

    std::vector<uint8_t> m_Bytes;
    std::vector<uint8_t> m_Destination;
    alignas(64) std::atomic<size_t> m_Head{0};
    alignas(64) std::atomic<size_t> m_Tail{0};
    std::atomic<bool> m_Stop{false};
    std::thread m_Consumer;
};
}

static void BM_ThreadedDynamicVBO_Ours(benchmark::State& state)
{
    GfxDeviceClient* client = ZELKO_NEW(GfxDeviceClient, kMemGfxDevice)(ZELKO_NEW(NullGfxDevice, kMemGfxDevice)(), true);
    DynamicVBO& vbo = client->GetDynamicVBO();
    uint32_t round = 0;
    for (auto _ : state)
    {
        DynamicVBOChunkHandle handle;
        if (!vbo.AcquireChunk(kStride, kVertices, 0, 0, kDynamicVBOTriangles, handle))
        {
            state.SkipWithError("the chunk was refused");
            break;
        }
        FillChunk(static_cast<uint8_t*>(handle.vertexPointer), ++round);
        vbo.CommitChunk(handle, kVertices, 0);
        vbo.SubmitChunk(handle, nullptr, nullptr, 0);
        // A chunk a frame: the real buffer starts its frame's chunks over, as in a game's frames.
        client->NewDynamicVBOFrame(round);
    }
    client->FinishRendering();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kChunkBytes));
    ZELKO_DELETE(client, kMemGfxDevice);
}
BENCHMARK(BM_ThreadedDynamicVBO_Ours)->UseRealTime();

static void BM_ThreadedDynamicVBO_Anchor(benchmark::State& state)
{
    PieceRing* ring = new PieceRing();
    std::vector<uint8_t> chunk(kChunkBytes);
    uint32_t round = 0;
    for (auto _ : state)
    {
        FillChunk(chunk.data(), ++round);
        ring->Push(chunk.data(), kChunkBytes);
    }
    ring->Drain();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kChunkBytes));
    delete ring;
}
BENCHMARK(BM_ThreadedDynamicVBO_Anchor)->UseRealTime();

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>
#include "Runtime/Threading/Thread.h"
#include "Runtime/Threading/ThreadedStreamBuffer.h"

namespace
{
std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed;
    for (uint8_t& byte : bytes)
    {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// Runs body on a second thread while the calling thread runs its own part.
template<class Body>
struct Concurrently
{
    explicit Concurrently(Body& body) : m_Body(body) { m_Thread.Run(&Run, this); }
    ~Concurrently() { m_Thread.WaitForExit(); }
    static void* Run(void* data)
    {
        static_cast<Concurrently*>(data)->m_Body();
        return nullptr;
    }
    Body& m_Body;
    Thread m_Thread;
};

std::atomic<int> s_ReaderSleeps(0);
std::atomic<int> s_WriterSleeps(0);
std::atomic<bool> s_ReaderAsleep(false);
std::atomic<bool> s_WriterAsleep(false);
void CountReaderSleep(bool waiting)
{
    s_ReaderAsleep.store(waiting);
    if (waiting)
        s_ReaderSleeps.fetch_add(1);
}
void CountWriterSleep(bool waiting)
{
    s_WriterAsleep.store(waiting);
    if (waiting)
        s_WriterSleeps.fetch_add(1);
}

// Holds the calling side until the other side has gone to sleep once more than before, or is
// asleep already: it may have gone to sleep before the stall began, and then sleeps no more
// until this side goes on.
void WaitForAnotherSleep(const std::atomic<int>& sleeps, int before, const std::atomic<bool>& asleep)
{
    while (sleeps.load() <= before && !asleep.load())
        Thread::Sleep(0.0001);
}
}

TEST(ThreadedStreamBuffer, RingCarriesARecordFarLargerThanItselfByteIdentically)
{
    // Small chunks through a ring far smaller than the record, and chunks larger than the
    // pieces a chunk to a destination off a cache line is copied in, that length not a multiple
    // of a piece, with source and destination off a line too; chunks just large enough to be
    // put on a line whatever the asked alignment, wrapping round a ring of four of them.
    struct Case
    {
        uint32_t ringSize;
        uint32_t recordSize;
        uint32_t alignment;
        uint32_t chunkSize;
        uint32_t offset;
    };
    const Case cases[] = {{1024, 100000, 4, 256, 0}, {65536, 200000, 16, 4096 + 100, 16}, {65536, 70000, 64, 8192, 48}, {4096, 50000, 8, 1024, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chunkSize);
        ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, c.ringSize);
        const std::vector<uint8_t> sent = Pattern(c.recordSize + c.offset, 7);
        std::vector<uint8_t> received(sent.size(), 0);
        uint32_t length = 0;
        auto reader = [&] { length = buffer.ReadStreamingData(received.data() + c.offset, c.recordSize, false, c.alignment, c.chunkSize); };
        {
            Concurrently<decltype(reader)> running(reader);
            buffer.WriteStreamingData(sent.data() + c.offset, c.recordSize, true, c.alignment, c.chunkSize);
        }
        EXPECT_EQ(length, c.recordSize);
        EXPECT_TRUE(std::equal(sent.begin() + c.offset, sent.end(), received.begin() + c.offset));
    }
}

TEST(ThreadedStreamBuffer, ManyRecordsBothWaysOfWaitingLoseNoSignal)
{
    // A small ring with a reader that sometimes stalls until the writer sleeps for space, and
    // a writer that sometimes stalls until the reader sleeps for data: each stall lasts until
    // the other side's wait callback says it sleeps, however slow the machine.
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 256);
    buffer.SetReaderWaitCallback(&CountReaderSleep);
    buffer.SetWriterWaitCallback(&CountWriterSleep);
    s_ReaderSleeps.store(0);
    s_WriterSleeps.store(0);
    s_ReaderAsleep.store(false);
    s_WriterAsleep.store(false);
    const int kRecords = 3000;
    int faults = 0;
    auto reader = [&] {
        for (int i = 0; i < kRecords; ++i)
        {
            uint32_t size = 1 + static_cast<uint32_t>(i % 90);
            uint8_t data[96];
            buffer.ReadStreamingData(data, size, false, i % 3 == 0 ? 16 : 4, 64);
            for (uint32_t k = 0; k < size; ++k)
                if (data[k] != static_cast<uint8_t>(i + k))
                    ++faults;
            int value = buffer.ReadValueType<int>();
            if (value != i)
                ++faults;
            buffer.ReadReleaseData();
            if (i % 500 == 250)
                WaitForAnotherSleep(s_WriterSleeps, s_WriterSleeps.load(), s_WriterAsleep);
        }
    };
    {
        Concurrently<decltype(reader)> running(reader);
        for (int i = 0; i < kRecords; ++i)
        {
            uint32_t size = 1 + static_cast<uint32_t>(i % 90);
            uint8_t data[96];
            for (uint32_t k = 0; k < size; ++k)
                data[k] = static_cast<uint8_t>(i + k);
            buffer.WriteStreamingData(data, size, false, i % 3 == 0 ? 16 : 4, 64);
            buffer.WriteValueType<int>(i);
            buffer.WriteSubmitData();
            if (i % 500 == 0)
                WaitForAnotherSleep(s_ReaderSleeps, s_ReaderSleeps.load(), s_ReaderAsleep);
        }
    }
    EXPECT_EQ(faults, 0);
    EXPECT_GT(s_ReaderSleeps.load(), 0);
    EXPECT_GT(s_WriterSleeps.load(), 0);
}

TEST(ThreadedStreamBuffer, ItemCrossingTheEndStartsAtZeroOnBothSides)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 64);
    const std::vector<uint8_t> first = Pattern(40, 1);
    const std::vector<uint8_t> second = Pattern(24, 2);
    // First record: length at 0, data at 4..44. Second: length at 44, data 48..72 would cross
    // the end, so it goes to 0..24.
    buffer.WriteStreamingData(first.data(), 40, false, 4, 32);
    std::vector<uint8_t> out(40);
    buffer.ReadStreamingData(out.data(), 40, false, 4, 32);
    EXPECT_TRUE(out == first);
    buffer.WriteStreamingData(second.data(), 24, false, 4, 32);
    out.assign(24, 0);
    buffer.ReadStreamingData(out.data(), 24, false, 4, 32);
    EXPECT_TRUE(out == second);
    EXPECT_EQ(memcmp(buffer.GetReadDataPointer(), second.data(), 24), 0);
}

TEST(ThreadedStreamBuffer, GrowableModeGrowsFromNothingAndDoubles)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeGrowable, 0);
    EXPECT_EQ(buffer.GetBufferSize(), 0u);
    EXPECT_EQ(buffer.GetMaxNonStreamSize(), 2147483647);
    buffer.WriteValueType<uint64_t>(42);
    EXPECT_EQ(buffer.GetBufferSize(), 4096u);
    const std::vector<uint8_t> data = Pattern(5000, 3);
    buffer.WriteStreamingData(data.data(), 5000);
    EXPECT_EQ(buffer.GetBufferSize(), 8192u);
    EXPECT_EQ(buffer.GetCurrentSize(), 8u + 4u + 5000u);
    buffer.WriteSubmitData();

    EXPECT_EQ(buffer.ReadValueType<uint64_t>(), 42u);
    std::vector<uint8_t> out(5000);
    EXPECT_EQ(buffer.ReadStreamingData(out.data(), 5000), 5000u);
    EXPECT_TRUE(out == data);

    // Rewound, the storage stays and the next record starts at the beginning.
    buffer.ResetPositions();
    EXPECT_EQ(buffer.GetCurrentSize(), 0u);
    EXPECT_EQ(buffer.GetPublishedWriteTotal(), 0u);
    EXPECT_EQ(buffer.GetBufferSize(), 8192u);
    buffer.WriteValueType<uint32_t>(7);
    EXPECT_EQ(buffer.GetCurrentSize(), 4u);
    EXPECT_EQ(memcmp(buffer.GetReadDataPointer(), "\x07\0\0\0", 4), 0);
    // A ring's size is its storage's, whatever was written.
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, 1024);
    ring.WriteValueType<uint32_t>(1);
    EXPECT_EQ(ring.GetCurrentSize(), 1024u);
}

TEST(ThreadedStreamBuffer, ReadOnlyViewReadsExactlyItsBlockAndNeverWaits)
{
    ThreadedStreamBuffer writer(ThreadedStreamBuffer::kModeGrowable, 0);
    const std::vector<uint8_t> data = Pattern(300, 4);
    writer.WriteStreamingData(data.data(), 300, false, 16, 128);
    writer.WriteValueType<int>(-5);
    std::vector<uint8_t> block(static_cast<const uint8_t*>(writer.GetReadDataPointer()),
                               static_cast<const uint8_t*>(writer.GetReadDataPointer()) + writer.GetCurrentSize());

    ThreadedStreamBuffer view(block.data(), static_cast<uint32_t>(block.size()));
    EXPECT_EQ(view.GetMode(), ThreadedStreamBuffer::kModeReadOnly);
    std::vector<uint8_t> out(300);
    view.ReadStreamingData(out.data(), 300, false, 16, 128);
    EXPECT_TRUE(out == data);
    EXPECT_EQ(view.ReadValueType<int>(), -5);
    // Past the end: an error and zeros, no wait and no read outside the block.
    EXPECT_EQ(view.ReadValueType<int>(), 0);
    out.assign(8, 0xff);
    EXPECT_EQ(view.ReadStreamingData(out.data(), 8), 0u);
    EXPECT_EQ(out, std::vector<uint8_t>(8, 0));
    // Writing into a view is refused and leaves the block alone.
    view.WriteValueType<int>(99);
    view.WriteStreamingData(data.data(), 8);
    EXPECT_EQ(memcmp(block.data() + 16, data.data(), 16), 0);
}

TEST(ThreadedStreamBuffer, WrongRecordLengthIsReportedAndTheStreamStaysInStep)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeGrowable, 0);
    const std::vector<uint8_t> data = Pattern(20, 5);
    buffer.WriteStreamingData(data.data(), 20);
    buffer.WriteValueType<int>(7);
    buffer.WriteSubmitData();
    std::vector<uint8_t> out(12, 0);
    EXPECT_EQ(buffer.ReadStreamingData(out.data(), 12), 20u);
    EXPECT_EQ(memcmp(out.data(), data.data(), 12), 0);
    EXPECT_EQ(buffer.ReadValueType<int>(), 7);
}

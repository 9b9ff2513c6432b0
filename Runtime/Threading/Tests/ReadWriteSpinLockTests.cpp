#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Runtime/Threading/ReadWriteSpinLock.h"

TEST(ReadWriteSpinLock, TheWordCountsReadersAndHoldsTheWriterMark)
{
    ReadWriteSpinLock lock;
    EXPECT_EQ(lock.GetWord(), 0u);
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(lock.GetWord(), 2u);
    lock.ReadUnlock();
    lock.ReadUnlock();
    EXPECT_EQ(lock.GetWord(), 0u);
    lock.WriteLock();
    EXPECT_EQ(lock.GetWord(), 0xFFFFFFF1u);
    EXPECT_EQ(ReadWriteSpinLock::kWriterMark, uint64_t(uint32_t(-15)));
    lock.WriteUnlock();
    EXPECT_EQ(lock.GetWord(), 0u);
}

// Two readers are inside at once: each waits inside its read lock until the other has entered,
// which only ends when the lock lets readers share it.
TEST(ReadWriteSpinLock, ReadersHoldItTogether)
{
    ReadWriteSpinLock lock;
    std::atomic<int> inside{0};
    auto reader = [&] {
        ReadSpinLockScope read(lock);
        inside.fetch_add(1);
        while (inside.load() < 2)
            std::this_thread::yield();
    };
    std::thread a(reader), b(reader);
    a.join();
    b.join();
    EXPECT_EQ(inside.load(), 2);
    EXPECT_EQ(lock.GetWord(), 0u);
}

// A writer is alone: no reader and no other writer is inside while it writes, and every write
// is counted (a plain counter that only writers change).
TEST(ReadWriteSpinLock, AWriterHoldsItAlone)
{
    struct Shared
    {
        ReadWriteSpinLock lock;
        std::atomic<int> readers{0};
        std::atomic<int> writers{0};
        std::atomic<int> faults{0};
        long long value = 0;
    } shared;
    auto run = [&shared] {
        for (int i = 0; i < 4000; ++i)
        {
            if (i % 4 == 0)
            {
                WriteSpinLockScope write(shared.lock);
                if (shared.writers.fetch_add(1) != 0 || shared.readers.load() != 0)
                    shared.faults.fetch_add(1);
                ++shared.value;
                shared.writers.fetch_sub(1);
            }
            else
            {
                ReadSpinLockScope read(shared.lock);
                shared.readers.fetch_add(1);
                if (shared.writers.load() != 0)
                    shared.faults.fetch_add(1);
                volatile long long seen = shared.value;
                (void)seen;
                shared.readers.fetch_sub(1);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(run);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared.faults.load(), 0);
    EXPECT_EQ(shared.value, 4 * 1000);
    EXPECT_EQ(shared.lock.GetWord(), 0u);
}

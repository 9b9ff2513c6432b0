#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Runtime/Threading/ReaderWriterLock.h"

TEST(ReaderWriterLock, ReadersShareAndWritersExcludeEveryone)
{
    ReaderWriterLock lock;
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<bool> violated{false};

    auto reader = [&] {
        for (int i = 0; i < 2000; ++i)
        {
            ReaderWriterLock::AutoReadLock hold(lock);
            ++readers;
            if (writers.load() != 0)
                violated = true;
            std::this_thread::yield();
            --readers;
        }
    };
    auto writer = [&] {
        for (int i = 0; i < 500; ++i)
        {
            ReaderWriterLock::AutoWriteLock hold(lock);
            if (++writers != 1 || readers.load() != 0)
                violated = true;
            --writers;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(reader);
    for (int i = 0; i < 2; ++i)
        threads.emplace_back(writer);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(violated);

    // Two readers at once: the second gets in while the first still holds the lock.
    lock.ReadLock();
    std::thread second([&] { lock.ReadLock(); lock.ReadUnlock(); });
    second.join();
    lock.ReadUnlock();
    lock.WriteLock();
    lock.WriteUnlock();
}

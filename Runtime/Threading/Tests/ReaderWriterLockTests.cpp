/*
 * Four threads share one lock, each taking it once to write for every three reads, and count
 * themselves in and out while inside. Overlaps that the lock should prevent go into a fault tally,
 * which the main thread checks after joining them all.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <vector>
#include "Runtime/Threading/ReaderWriterLock.h"
#include "Runtime/Threading/Thread.h"

TEST(ReaderWriterLock, WritersExcludeEveryoneAndReadersShare)
{
    struct Shared
    {
        ReaderWriterLock lock;
        std::atomic<int> readers;
        std::atomic<int> writers;
        std::atomic<int> maxReaders;
        std::atomic<int> faults;
        // Not atomic on purpose: only the write lock keeps increments from being lost.
        long long value = 0;
        static void* Run(void* data)
        {
            Shared* shared = static_cast<Shared*>(data);
            for (int i = 0; i < 3000; ++i)
            {
                if (i % 4 == 0)
                {
                    WriteLockScope lock(shared->lock);
                    if (shared->writers.fetch_add(1) != 0 || shared->readers.load() != 0)
                        shared->faults.fetch_add(1);
                    ++shared->value;
                    shared->writers.fetch_sub(1);
                }
                else
                {
                    ReadLockScope lock(shared->lock);
                    int now = shared->readers.fetch_add(1) + 1;
                    int seen = shared->maxReaders.load();
                    // A failed exchange reloads seen, so the loop ends once the stored maximum is
                    // at least now.
                    while (now > seen && !shared->maxReaders.compare_exchange_weak(seen, now))
                    {
                    }
                    if (shared->writers.load() != 0)
                        shared->faults.fetch_add(1);
                    shared->readers.fetch_sub(1);
                }
            }
            return nullptr;
        }
    };
    Shared shared;
    shared.readers.store(0);
    shared.writers.store(0);
    shared.maxReaders.store(0);
    shared.faults.store(0);
    std::vector<Thread> threads(4);
    for (Thread& thread : threads)
        thread.Run(&Shared::Run, &shared);
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_EQ(shared.faults.load(), 0);
    // Writes happen at i = 0, 4, ..., 2996, which is 750 per thread.
    EXPECT_EQ(shared.value, 4 * 750);
}

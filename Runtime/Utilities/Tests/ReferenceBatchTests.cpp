#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Runtime/Utilities/ReferenceBatch.h"

namespace
{
// A record whose owner holds one reference; the last release marks it destroyed (and counts
// the releases past zero, which a correct batch never makes). Counts its atomic adds.
struct Record
{
    std::atomic<int32_t> count{1};
    std::atomic<int32_t> adds{0};
    std::atomic<bool> destroyed{false};
    std::atomic<int32_t> releasesPastZero{0};

    void AddRef() { AddRefs(1); }
    // The batch's way for a chunk.
    void AddRefs(int32_t n)
    {
        count.fetch_add(n);
        adds.fetch_add(1);
    }
    void Release()
    {
        const int32_t before = count.fetch_sub(1);
        if (before == 1)
            destroyed = true;
        else if (before < 1)
            releasesPastZero.fetch_add(1);
    }
};
}

TEST(ReferenceBatch, TakeWithoutBatchAddsOneReferenceAtOnce)
{
    Record record;
    EXPECT_EQ(ReferenceBatch::Current(), nullptr);
    EXPECT_EQ(ReferenceBatch::Take(&record), &record);
    EXPECT_EQ(record.count.load(), 2);
    record.Release();
    EXPECT_EQ(record.count.load(), 1);
}

TEST(ReferenceBatch, CountsAreNeverBelowTheHandedOutReferencesAndExactAfterTheBatch)
{
    for (const int takes : {1, 2, 3, 6, 7, 64, 127, 128, 129, 1000})
    {
        SCOPED_TRACE(takes);
        Record record;
        {
            ReferenceBatch batch;
            for (int i = 0; i < takes; ++i)
            {
                ReferenceBatch::Take(&record);
                EXPECT_GE(record.count.load(), 1 + i + 1);
                EXPECT_EQ(record.count.load(), 1 + i + 1 + batch.GetSpare(&record));
            }
            // Shared records come in chunks: far fewer adds than takes.
            if (takes >= 128)
            {
                EXPECT_LT(record.adds.load(), takes / 8 + 8);
            }
        }
        EXPECT_EQ(record.count.load(), 1 + takes);
        EXPECT_FALSE(record.destroyed.load());
        for (int i = 0; i < takes; ++i)
            record.Release();
        EXPECT_EQ(record.count.load(), 1);
        EXPECT_EQ(record.releasesPastZero.load(), 0);
    }
}

TEST(ReferenceBatch, ReleasingAHandedOutReferenceInsideTheBatchKeepsTheRecordAlive)
{
    Record record;
    {
        ReferenceBatch batch;
        for (int i = 0; i < 5; ++i)
        {
            ReferenceBatch::Take(&record);
            record.Release();
            EXPECT_GE(record.count.load(), 1);
            EXPECT_FALSE(record.destroyed.load());
        }
    }
    EXPECT_EQ(record.count.load(), 1);
    record.Release();
    EXPECT_TRUE(record.destroyed.load());
    EXPECT_EQ(record.releasesPastZero.load(), 0);
}

TEST(ReferenceBatch, MoreRecordsThanEntriesGiveTheirSparesBackWhenReplaced)
{
    // Taken in rounds over more records than the batch keeps, so that entries are replaced while
    // they hold spare references.
    for (const int recordCount : {1, 8, 9, 20})
    {
        SCOPED_TRACE(recordCount);
        std::vector<Record> records(static_cast<size_t>(recordCount));
        constexpr int kRounds = 3;
        {
            ReferenceBatch batch;
            for (int round = 0; round < kRounds; ++round)
                for (Record& record : records)
                    for (int i = 0; i < 3; ++i)
                        ReferenceBatch::Take(&record);
        }
        for (Record& record : records)
        {
            EXPECT_EQ(record.count.load(), 1 + kRounds * 3);
            EXPECT_EQ(record.releasesPastZero.load(), 0);
        }
    }
}

TEST(ReferenceBatch, AnInnerBatchStandsInForTheOuterOneUntilItEnds)
{
    Record record;
    {
        ReferenceBatch outer;
        EXPECT_EQ(ReferenceBatch::Current(), &outer);
        ReferenceBatch::Take(&record);
        {
            ReferenceBatch inner;
            EXPECT_EQ(ReferenceBatch::Current(), &inner);
            ReferenceBatch::Take(&record);
            ReferenceBatch::Take(&record);
            EXPECT_EQ(outer.GetSpare(&record), 0);
        }
        EXPECT_EQ(ReferenceBatch::Current(), &outer);
        EXPECT_EQ(record.count.load(), 4 + outer.GetSpare(&record));
    }
    EXPECT_EQ(ReferenceBatch::Current(), nullptr);
    EXPECT_EQ(record.count.load(), 4);
}

TEST(ReferenceBatch, BatchesOnSeveralThreadsAtOnceLeaveExactCounts)
{
    Record shared[3];
    constexpr int kThreads = 4;
    constexpr int kTakes = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&shared, t] {
            ReferenceBatch batch;
            for (int i = 0; i < kTakes; ++i)
                ReferenceBatch::Take(&shared[(i + t) % 3]);
        });
    for (std::thread& thread : threads)
        thread.join();
    int32_t total = 0;
    for (Record& record : shared)
        total += record.count.load() - 1;
    EXPECT_EQ(total, kThreads * kTakes);
    EXPECT_EQ(ReferenceBatch::Current(), nullptr);
}

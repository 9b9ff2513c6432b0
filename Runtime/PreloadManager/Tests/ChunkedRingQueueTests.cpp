#include <gtest/gtest.h>
#include <thread>
#include "Runtime/PreloadManager/ChunkedRingQueue.h"

TEST(ChunkedRingQueue, OneProducerOneConsumerKeepOrderAcrossChunkGrowth)
{
    ChunkedRingQueue<int32_t> queue(kMemSerialization, 4);
    constexpr int32_t kCount = 200000;
    std::thread producer([&] {
        for (int32_t i = 0; i < kCount; ++i)
            ASSERT_TRUE(queue.Push(i));
    });
    int32_t expected = 0;
    while (expected < kCount)
    {
        int32_t item = -1;
        if (!queue.Peek(item))
            continue;
        ASSERT_EQ(expected, item);
        queue.Pop();
        ++expected;
    }
    producer.join();
    int32_t item = 0;
    EXPECT_FALSE(queue.Peek(item));
    // Read-out chunks were freed: only the newest one is left.
    EXPECT_LT(queue.GetTotalCapacity(), uint64_t(kCount));
}

TEST(ChunkedRingQueue, CapacityLimitRefusesPushesUntilTheConsumerMakesRoom)
{
    ChunkedRingQueue<int32_t> queue(kMemSerialization, 2, 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_TRUE(queue.Push(i)) << i;
    EXPECT_FALSE(queue.Push(6));
    EXPECT_EQ(6u, queue.GetTotalCapacity());
    int32_t item = -1;
    for (int32_t i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(queue.Peek(item));
        EXPECT_EQ(i, item);
        queue.Pop();
    }
    // Reading on into the second chunk frees the first; the second's ring takes one more item and a
    // new chunk takes what is left under the limit.
    EXPECT_TRUE(queue.Peek(item));
    EXPECT_EQ(3, item);
    queue.Pop();
    EXPECT_EQ(4u, queue.GetTotalCapacity());
    for (int32_t i = 6; i < 10; ++i)
        EXPECT_TRUE(queue.Push(i)) << i;
    EXPECT_FALSE(queue.Push(10));
    EXPECT_EQ(6u, queue.GetTotalCapacity());
    for (int32_t i = 4; i < 10; ++i)
    {
        ASSERT_TRUE(queue.Peek(item));
        EXPECT_EQ(i, item);
        queue.Pop();
    }
    EXPECT_FALSE(queue.Peek(item));
}

/*
 * Checks that equal vertex layouts get the same declaration pointer, from one thread and from
 * several at once. Layout turns a bit mask into a channel layout, so different masks give
 * different cache keys, and GetCreatedCount shows whether an answer was newly made or found. The
 * tests using a threaded cache run the end-of-frame callbacks while that cache still exists.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <barrier>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationCacheGLES.h"
#include "Runtime/Misc/EndOfFrameCallbacks.h"

namespace
{
// A layout whose channel i (of the 14) reads dimension i % 4 + 1 from stream i % 4, for the bits
// of the mask.
VertexChannelsInfo Layout(uint32_t mask)
{
    VertexChannelsInfo info;
    // The dimension i % 4 + 1 is 1 to 4, so each channel in the mask counts as present. Mask 0x5
    // sets channels 0 and 2, which read streams 0 and 2.
    for (int i = 0; i < VertexChannelsInfo::kChannelCount; ++i)
        if ((mask & (1u << i)) != 0)
            info.channels[i] = VertexChannelsInfo::Channel{uint8_t(i % 4), uint8_t(i * 4), 0, uint8_t(i % 4 + 1)};
    return info;
}
}

TEST(VertexDeclarationCache, GivesOneDeclarationPerLayoutUntilCleared)
{
    for (bool threaded : {false, true})
    {
        VertexDeclarationCacheGLES cache(threaded);
        VertexDeclaration* first = cache.GetVertexDeclaration(Layout(0x3));
        EXPECT_EQ(cache.GetVertexDeclaration(Layout(0x3)), first) << threaded;
        VertexDeclaration* other = cache.GetVertexDeclaration(Layout(0x5));
        EXPECT_NE(other, first);
        EXPECT_EQ(cache.GetCreatedCount(), 2u);
        // Channels 0 and 1 read streams 0 and 1; channels 0 and 2 streams 0 and 2.
        EXPECT_EQ(std::vector<uint8_t>(first->streamUsed, first->streamUsed + 4), (std::vector<uint8_t>{1, 1, 0, 0}));
        EXPECT_EQ(std::vector<uint8_t>(other->streamUsed, other->streamUsed + 4), (std::vector<uint8_t>{1, 0, 1, 0}));
        cache.Clear();
        // Only checked for not being null, since a new declaration may be placed at the address of
        // a cleared one. The count, which Clear does not reset, goes from 2 to 3 and proves it was
        // made anew.
        EXPECT_NE(cache.GetVertexDeclaration(Layout(0x3)), nullptr);
        EXPECT_EQ(cache.GetCreatedCount(), 3u) << "a layout seen before the clear is made again";
        RunEndOfFrameCallbacks();
        RunEndOfFrameCallbacks();
    }
}

TEST(VertexDeclarationCache, ALayoutWithoutPresentChannelsUsesNoStream)
{
    VertexChannelsInfo absent;
    absent.channels[3] = VertexChannelsInfo::Channel{2, 8, 0, 0x8};  // dimension bits 0: absent
    VertexDeclarationCacheGLES cache(false);
    const VertexDeclaration* declaration = cache.GetVertexDeclaration(absent);
    // The channel names stream 2, but without a dimension it does not mark that stream as used.
    EXPECT_EQ(std::vector<uint8_t>(declaration->streamUsed, declaration->streamUsed + 4), (std::vector<uint8_t>(4, 0)));
}

TEST(VertexDeclarationCache, ThreadsRacingForOneLayoutGetTheOneDeclarationMadeOnce)
{
    VertexDeclarationCacheGLES cache(true);
    constexpr int kThreads = 4;
    // Holds the threads until all four have started, so that their first lookups are likely to
    // overlap.
    std::barrier start(kThreads);
    // Sized up front, with thread t writing only entries t * 20 to t * 20 + 19, so the threads
    // share the vector without a lock.
    std::vector<VertexDeclaration*> answers(kThreads * 20, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t]() {
            start.arrive_and_wait();
            // Every thread asks for the same 20 layouts, 17 of them enough to grow the table.
            for (int i = 0; i < 20; ++i)
                answers[size_t(t * 20 + i)] = cache.GetVertexDeclaration(Layout(uint32_t(i + 1)));
        });
    for (std::thread& thread : threads)
        thread.join();
    // 80 requests for 20 layouts, masks 1 to 20, may create only 20 declarations, even when
    // several threads miss the same one together.
    EXPECT_EQ(cache.GetCreatedCount(), 20u);
    for (int t = 1; t < kThreads; ++t)
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(answers[size_t(t * 20 + i)], answers[size_t(i)]) << "thread " << t << " layout " << i;
    RunEndOfFrameCallbacks();
    RunEndOfFrameCallbacks();
}

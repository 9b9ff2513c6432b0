#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalTestDevice.h"

using namespace metalsw;

namespace
{
constexpr uint32_t kMiB = 1024 * 1024;

double s_ScratchTestNow = 0.0;
double ScratchTestClock()
{
    return s_ScratchTestNow;
}

class MetalScratchBufferTest : public MetalTestDevice
{
protected:
    void SetUp() override
    {
        MetalTestDevice::SetUp();
        s_ScratchTestNow = 100.0;
        MetalScratchBuffer::SetClockOverride(&ScratchTestClock);
    }
    void TearDown() override
    {
        MetalScratchBuffer::SetClockOverride(nullptr);
        MetalTestDevice::TearDown();
    }

    // Starts the next frame; the GPU has completed frames before `completed`.
    static void NextFrame(int32_t completed)
    {
        AdvanceCurrentFrameIndex();
        SetCompletedFrameIndex(completed);
    }
};
}  // namespace

TEST_F(MetalScratchBufferTest, TheFirstAllocationOfAFrameStartsANewBufferAndAllocationsAlign)
{
    MetalScratchBuffer pool(0, 4096, 16, 4);
    NextFrame(0);
    ScratchAllocation first;
    uint8_t* bytes = pool.Allocate(65, &first, 64);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(first.offset, 0u);
    EXPECT_EQ(first.size, 65u);
    EXPECT_EQ(first.frame, GetCurrentFrameIndex());
    EXPECT_EQ(first.buffer->label(), "ScratchBuffer0_0");
    ScratchAllocation second;
    pool.Allocate(8, &second, 64);
    EXPECT_EQ(second.offset, 128u);  // offset 65 aligned to 64
    EXPECT_EQ(second.buffer, first.buffer);
    ScratchAllocation third;
    pool.Allocate(14, &third, 0);  // offset 136 + 14 = 150
    ScratchAllocation fourth;
    pool.Allocate(4, &fourth, 48);  // any alignment: 150 -> 192
    EXPECT_EQ(fourth.offset, 192u);
    // Room is left, but a new frame starts a new buffer.
    NextFrame(0);
    ScratchAllocation next;
    pool.Allocate(8, &next, 64);
    EXPECT_NE(next.buffer, first.buffer);
    EXPECT_EQ(next.offset, 0u);
    EXPECT_EQ(next.buffer->label(), "ScratchBuffer0_1");
    EXPECT_EQ(pool.GetQueueSize(), 1u);
}

TEST_F(MetalScratchBufferTest, LargeRequestsGetThePowerOfTwoAboveAndLabelsCountPerPool)
{
    MetalScratchBuffer pool(0, 4 * kMiB, 16, 4);
    MetalScratchBuffer tessellation(5, 4 * kMiB, 1, 4);
    NextFrame(0);
    ScratchAllocation allocation;
    ASSERT_NE(pool.Allocate(5 * kMiB, &allocation, 64), nullptr);
    EXPECT_EQ(allocation.buffer->length(), 8u * kMiB);
    NextFrame(0);
    ASSERT_NE(pool.Allocate(8 * kMiB, &allocation, 64), nullptr);
    EXPECT_EQ(allocation.buffer->length(), 8u * kMiB);
    ASSERT_NE(tessellation.Allocate(64, &allocation, 64), nullptr);
    EXPECT_EQ(allocation.buffer->label(), "ScratchBuffer5_0");
    EXPECT_EQ(allocation.buffer->length(), 4u * kMiB);
}

TEST_F(MetalScratchBufferTest, RequestsBeyondThirtyTwoBitsFailWithoutTouchingTheRecord)
{
    MetalScratchBuffer pool(0, 4096, 16, 4);
    NextFrame(0);
    ScratchAllocation allocation;
    ASSERT_NE(pool.Allocate(100, &allocation, 0), nullptr);
    const ScratchAllocation before = allocation;
    // 100 + 0xFFFFFFF0 wraps in 32 bits; the pool must see a request it cannot serve.
    EXPECT_EQ(pool.Allocate(0xFFFFFFF0u, &allocation, 0), nullptr);
    EXPECT_EQ(pool.Allocate(size_t(3) << 30, &allocation, 0), nullptr);  // 3 GiB would round to 4
    EXPECT_EQ(pool.Allocate(size_t(1) << 33, &allocation, 0), nullptr);
    EXPECT_EQ(allocation.buffer, before.buffer);
    EXPECT_EQ(allocation.offset, before.offset);
    EXPECT_EQ(allocation.size, before.size);
}

TEST_F(MetalScratchBufferTest, AFailedBufferLeavesTheRecordAsItWas)
{
    MetalScratchBuffer pool(0, 4096, 16, 4);
    NextFrame(0);
    MTLDeviceProbes probes;
    probes.failBufferCreation = true;
    UseDevice(probes);
    ScratchAllocation allocation;
    allocation.offset = 77;
    EXPECT_EQ(pool.Allocate(16, &allocation, 64), nullptr);
    EXPECT_EQ(allocation.buffer, nullptr);
    EXPECT_EQ(allocation.offset, 77u);
    UseDevice(MTLDeviceProbes());
    NextFrame(0);
    EXPECT_NE(pool.Allocate(16, &allocation, 64), nullptr);
}

TEST_F(MetalScratchBufferTest, AtTheLimitTheOldestBusyBufferIsTakenOverAndFreeOnesAreReused)
{
    MetalScratchBuffer pool(1, 256, 2, 1);
    // The records keep their buffers alive, so addresses are not reused under the test.
    std::vector<ScratchAllocation> seen;
    for (int frame = 0; frame < 3; ++frame)
    {
        NextFrame(0);  // the GPU finished nothing
        ScratchAllocation allocation;
        ASSERT_NE(pool.Allocate(16, &allocation, 1), nullptr);
        seen.push_back(allocation);
    }
    // Frames 1 and 2 made two buffers; frame 3 found the queue at its limit of 2 and gave the
    // oldest entry a fresh buffer rather than waiting or growing.
    EXPECT_EQ(pool.GetQueueSize(), 1u);  // the other entry is the current one
    EXPECT_EQ(pool.GetCreatedCount(), 2);  // three buffers, counted from 0
    EXPECT_NE(seen[2].buffer, seen[0].buffer);
    EXPECT_NE(seen[2].buffer, seen[1].buffer);
    // Once frames complete, the front buffer is reused as it is; one too small gets a larger buffer
    // and keeps its place in the pool.
    NextFrame(GetCurrentFrameIndex());
    ScratchAllocation reused;
    pool.Allocate(16, &reused, 1);
    EXPECT_EQ(reused.buffer, seen[1].buffer);
    EXPECT_EQ(pool.GetCreatedCount(), 2);
    NextFrame(GetCurrentFrameIndex());
    ScratchAllocation larger;
    pool.Allocate(1000, &larger, 1);
    EXPECT_EQ(larger.buffer->length(), 1024u);
    EXPECT_EQ(pool.GetCreatedCount(), 3);
    EXPECT_EQ(pool.GetQueueSize(), 1u);
}

TEST_F(MetalScratchBufferTest, TheInFlightLimitFollowsFramesThatStartedBuffersOverTenSecondWindows)
{
    MetalScratchBuffer pool(0, 64, 16, 4);
    auto frame = [&](int allocations) {
        NextFrame(GetCurrentFrameIndex());
        for (int i = 0; i < allocations; ++i)
            pool.Allocate(64, nullptr, 0);  // each fills a buffer
        pool.Update();
    };
    frame(2);  // 2 buffers started: average 2
    EXPECT_EQ(pool.GetInFlightLimit(), 6u);
    frame(0);  // starts none: does not count
    EXPECT_EQ(pool.GetInFlightLimit(), 6u);
    frame(4);  // (2 + 4) / 2 = 3
    EXPECT_EQ(pool.GetInFlightLimit(), 9u);
    s_ScratchTestNow += 10.0;
    frame(0);  // the window restarts; the limit stays until a frame starts a buffer
    EXPECT_EQ(pool.GetInFlightLimit(), 9u);
    frame(1);
    EXPECT_EQ(pool.GetInFlightLimit(), 3u);
}

TEST_F(MetalScratchBufferTest, TrimmingReleasesAThirdOfTheSpareFreeBuffersAndKeepsTheMinimum)
{
    // A pool whose frames each start one buffer (an in-flight limit of 3) and whose queue holds
    // `queued` frames the GPU has not finished; the trim check comes with the 60th Update.
    auto build = [&](size_t queued, uint32_t minBuffers) {
        ResetMetalFrameIndices();
        auto pool = std::make_unique<MetalScratchBuffer>(0, 64, 16, minBuffers);
        for (size_t i = 0; i <= queued; ++i)
        {
            NextFrame(0);
            pool->Allocate(64, nullptr, 0);
            pool->Update();
        }
        EXPECT_EQ(pool->GetQueueSize(), queued);
        EXPECT_EQ(pool->GetInFlightLimit(), 3u);
        return pool;
    };
    auto runToTheCheck = [](MetalScratchBuffer& pool, size_t updatesDone) {
        for (size_t i = updatesDone; i < 59; ++i)
        {
            AdvanceCurrentFrameIndex();
            pool.Update();
        }
        const size_t before = pool.GetQueueSize();
        AdvanceCurrentFrameIndex();
        pool.Update();
        return before;
    };
    const struct
    {
        int free;
        size_t released;
    } cases[] = {{7, 2}, {2, 1}, {1, 0}};
    for (const auto& c : cases)
    {
        std::unique_ptr<MetalScratchBuffer> pool = build(9, 4);
        SetCompletedFrameIndex(1 + c.free);  // the queue holds frames 1-9
        EXPECT_EQ(runToTheCheck(*pool, 10), 9u);
        EXPECT_EQ(pool->GetQueueSize(), 9u - c.released) << c.free << " free";
    }
    // Never below the minimum: five free buffers with a minimum of 5 stay five.
    std::unique_ptr<MetalScratchBuffer> small = build(5, 5);
    SetCompletedFrameIndex(GetCurrentFrameIndex() + 1);
    runToTheCheck(*small, 6);
    EXPECT_EQ(small->GetQueueSize(), 5u);
}

TEST_F(MetalScratchBufferTest, AResetInFlightKeepsTheCurrentBufferUntilATenthFrameFindsItDone)
{
    MetalRetiredScratch retired;
    MetalScratchBuffer pool(1, 256, 16, 4, &retired);
    ResetMetalFrameIndices(7, 0);
    ScratchAllocation allocation;
    pool.Allocate(16, &allocation, 1);
    MTLBuffer* inFlight = allocation.buffer;
    allocation.Clear();
    const int32_t countBefore = inFlight->retainCount();
    pool.Reset();
    EXPECT_EQ(retired.GetCount(), 1u);
    EXPECT_EQ(inFlight->retainCount(), countBefore);  // still held by the retired entry
    SetCompletedFrameIndex(8);
    ResetMetalFrameIndices(9, 8);
    retired.ReleaseRetiredScratchBuffers(false);  // frame 9: not a tenth frame
    EXPECT_EQ(retired.GetCount(), 1u);
    ResetMetalFrameIndices(10, 7);
    retired.ReleaseRetiredScratchBuffers(false);  // frame 7 not yet complete
    EXPECT_EQ(retired.GetCount(), 1u);
    ResetMetalFrameIndices(10, 8);
    retired.ReleaseRetiredScratchBuffers(false);
    EXPECT_EQ(retired.GetCount(), 0u);
    // A reset of a done buffer releases it at once.
    pool.Allocate(16, nullptr, 1);
    SetCompletedFrameIndex(11);
    pool.Reset();
    EXPECT_EQ(retired.GetCount(), 0u);
}

TEST_F(MetalScratchBufferTest, ThreadsAllocatingAtOnceGetRangesOfTheirOwn)
{
    MetalScratchBuffer pool(0, 4096, 16, 4);
    NextFrame(0);
    constexpr int kThreads = 4;
    constexpr int kAllocations = 500;
    std::vector<std::vector<ScratchAllocation>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kAllocations; ++i)
            {
                ScratchAllocation allocation;
                if (pool.Allocate(48, &allocation, 16) != nullptr)
                    made[t].push_back(allocation);
            }
        });
    // Meanwhile the device thread's frames move on, the GPU two frames behind, and trim.
    for (int i = 0; i < 200; ++i)
    {
        const int32_t frame = AdvanceCurrentFrameIndex();
        SetCompletedFrameIndex(frame - 2);
        pool.Update();
    }
    for (std::thread& thread : threads)
        thread.join();
    // Within one buffer and frame no two allocations share a byte (a buffer is reused only in a
    // later frame). The records keep their buffers alive, so the addresses are distinct.
    std::map<std::pair<const MTLBuffer*, int32_t>, std::vector<std::pair<uint32_t, uint32_t>>> ranges;
    size_t total = 0;
    for (const std::vector<ScratchAllocation>& list : made)
        for (const ScratchAllocation& allocation : list)
        {
            EXPECT_EQ(allocation.offset % 16, 0u);
            ranges[{allocation.buffer, allocation.frame}].push_back({allocation.offset, allocation.offset + allocation.size});
            ++total;
        }
    EXPECT_EQ(total, size_t(kThreads * kAllocations));
    for (auto& [key, list] : ranges)
    {
        std::sort(list.begin(), list.end());
        for (size_t i = 1; i < list.size(); ++i)
            ASSERT_LE(list[i - 1].second, list[i].first) << "frame " << key.second;
    }
}

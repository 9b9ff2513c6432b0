// The GPU fence pool: a fence that has not passed stays pending and moves between the two lists
// at every poll, the pending list's reference is given back at the first poll that finds it
// passed, the record returns to the free list only with the last reference, and records
// acquired while another thread polls are never lost.
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/GpuFencePool.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
GfxGPUFence* FakeFence(uintptr_t n)
{
    return reinterpret_cast<GfxGPUFence*>(n * 16);
}
}

TEST(GpuFencePool, APendingFenceAlternatesListsUntilItPassesAndItsRecordReturnsWithTheLastReference)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    GpuFencePool pool;
    EXPECT_EQ(pool.CountFree(), GpuFencePool::kInitialRecords);
    device.SetFencePending(FakeFence(1), true);
    GpuFence* fence = GpuFencePool::Acquire(&pool, FakeFence(1));
    fence->referenceCount.fetch_add(1); // a command buffer's own reference
    EXPECT_EQ(fence->referenceCount.load(), 2);
    EXPECT_EQ(pool.CountFree(), GpuFencePool::kInitialRecords - 1);
    EXPECT_TRUE(pool.IsPendingOn(fence, 0));

    for (int poll = 1; poll <= 4; ++poll)
    {
        GpuFencePool::Poll(&pool);
        const int current = pool.GetCurrentPendingList();
        EXPECT_EQ(current, poll & 1);
        EXPECT_TRUE(pool.IsPendingOn(fence, current)) << "poll " << poll;
        EXPECT_FALSE(pool.IsPendingOn(fence, 1 - current)) << "poll " << poll;
        EXPECT_EQ(fence->completionCount.load(), 1u);
    }
    device.SetFencePending(fence->deviceFence, false);
    GpuFencePool::Poll(&pool);
    EXPECT_EQ(pool.CountPending(0) + pool.CountPending(1), 0);
    EXPECT_EQ(fence->completionCount.load(), 2u);
    EXPECT_EQ(fence->referenceCount.load(), 1) << "the list's reference is given back";
    EXPECT_TRUE(device.GetReleasedFences().empty()) << "the command buffer still holds it";
    EXPECT_EQ(pool.CountFree(), GpuFencePool::kInitialRecords - 1);

    GpuFence::Release(fence);
    ASSERT_EQ(device.GetReleasedFences().size(), 1u);
    EXPECT_EQ(device.GetReleasedFences()[0], FakeFence(1));
    EXPECT_EQ(fence->deviceFence, nullptr);
    EXPECT_EQ(pool.CountFree(), GpuFencePool::kInitialRecords);
    // The next acquire takes the record back from the free list.
    EXPECT_EQ(GpuFencePool::Acquire(&pool), fence);
}

TEST(GpuFencePool, MoreRecordsThanThePoolMadeAreCreatedAndReleasedInAnyOrder)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    GpuFencePool pool;
    std::vector<GpuFence*> fences;
    for (int i = 0; i < GpuFencePool::kInitialRecords + 8; ++i)
    {
        fences.push_back(GpuFencePool::Acquire(&pool, FakeFence(uintptr_t(i) + 1)));
        fences.back()->referenceCount.fetch_add(1);
    }
    EXPECT_EQ(pool.CountFree(), 0);
    // Released before the poll: the list still holds them.
    for (size_t i = 0; i < fences.size(); i += 2)
        GpuFence::Release(fences[i]);
    EXPECT_TRUE(device.GetReleasedFences().empty());
    GpuFencePool::Poll(&pool);
    EXPECT_EQ(device.GetReleasedFences().size(), fences.size() / 2);
    for (size_t i = 1; i < fences.size(); i += 2)
        GpuFence::Release(fences[i]);
    EXPECT_EQ(device.GetReleasedFences().size(), fences.size());
    EXPECT_EQ(pool.CountFree(), int(fences.size()));
}

TEST(GpuFencePool, RecordsAcquiredWhileAnotherThreadPollsAreAllPolled)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    GpuFencePool pool;
    constexpr int kFences = 2000;
    std::atomic<bool> done{false};
    std::thread poller([&] {
        while (!done.load(std::memory_order_acquire))
            GpuFencePool::Poll(&pool);
    });
    // Every third fence still pending on the device while the poller runs.
    for (int i = 0; i < kFences; ++i)
    {
        if (i % 3 == 0)
            device.SetFencePending(FakeFence(uintptr_t(i) + 1), true);
        GpuFencePool::Acquire(&pool, FakeFence(uintptr_t(i) + 1));
    }
    done.store(true, std::memory_order_release);
    poller.join();
    // One more poll after the last acquire finds every record, wherever it landed.
    GpuFencePool::Poll(&pool);
    EXPECT_EQ(pool.CountPending(pool.GetCurrentPendingList()), (kFences + 2) / 3) << "the pending ones, all on the current list";
    EXPECT_EQ(pool.CountPending(1 - pool.GetCurrentPendingList()), 0);
    for (int i = 0; i < kFences; i += 3)
        device.SetFencePending(FakeFence(uintptr_t(i) + 1), false);
    GpuFencePool::Poll(&pool);
    EXPECT_EQ(pool.CountPending(0) + pool.CountPending(1), 0);
    EXPECT_EQ(device.GetReleasedFences().size(), size_t(kFences));
    EXPECT_GE(pool.CountFree(), GpuFencePool::kInitialRecords) << "every record back on the free list";
}

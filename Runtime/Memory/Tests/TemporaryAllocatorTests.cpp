/*
 * Exercises the short-lived allocators: a stack, a linear allocator that threads share, pages
 * handed out up to a limit, and a batch that lays several arrays into one block. In the shared
 * allocator a thread carves small requests from its own run inside a block, so many expectations
 * depend on which thread releases a piece and on when the run closes.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Memory/BatchAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Memory/ThreadsafeLinearAllocator.h"

TEST(StackAllocator, ReleasesOutOfOrderAndCollapsesTheStack)
{
    StackAllocator s(4096, kMemTempOverflow, "ALLOC_TEMP_THREAD");
    void* a = s.Allocate(100, 16);
    void* b = s.Allocate(200, 16);
    void* c = s.Allocate(300, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 64, 0u);
    EXPECT_TRUE(s.InBlock(a) && s.InBlock(b) && s.InBlock(c));
    // b lies under c, so its release cannot lower the top yet; releasing c then drops both and
    // exposes a.
    s.Deallocate(b);
    EXPECT_EQ(s.GetTop(), c);
    s.Deallocate(c);
    EXPECT_EQ(s.GetTop(), a);
    s.Deallocate(a);
    EXPECT_EQ(s.GetTop(), nullptr);
    EXPECT_EQ(s.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(s.GetNumberOfAllocations(), 0);
}

TEST(StackAllocator, GrowsTheTopInPlaceMovesLowerBlocksAndOverflowsToItsFallback)
{
    StackAllocator s(4096, kMemTempOverflow, "ALLOC_TEMP_THREAD");
    char* low = static_cast<char*>(s.Allocate(64, 16));
    char* top = static_cast<char*>(s.Allocate(64, 16));
    memcpy(low, "low", 4);
    // Nothing lies above the top block, so it grows where it is; low has top above it and must be
    // copied to a new place.
    EXPECT_EQ(s.Reallocate(top, 1000, 16), top);
    EXPECT_EQ(s.GetPtrSize(top), 1000u);
    char* lowMoved = static_cast<char*>(s.Reallocate(low, 128, 16));
    EXPECT_NE(lowMoved, low);
    EXPECT_STREQ(lowMoved, "low");
    // More than the remaining block goes to the fallback label's allocator and back there.
    BaseAllocator* fallback = GetMemoryManager().GetAllocator(kMemTempOverflow);
    const int before = fallback->GetNumberOfAllocations();
    void* big = s.Allocate(8000, 16);
    EXPECT_FALSE(s.InBlock(big));
    EXPECT_EQ(fallback->GetNumberOfAllocations(), before + 1);
    s.Deallocate(big);
    EXPECT_EQ(fallback->GetNumberOfAllocations(), before);
    s.Deallocate(lowMoved);
    s.Deallocate(top);
    EXPECT_EQ(s.GetTop(), nullptr);
}

TEST(ThreadsafeLinearAllocator, RequestsAtTheBlockSizeGoStraightToOverflow)
{
    ThreadsafeLinearAllocator a(4096, 4, true, "ALLOC_TEMP_JOB");
    // A request needs its size plus the alignment plus 15 bytes, and a block serves it only if
    // that stays below the block size. Here 4064 + 31 = 4095 fits, while 4065 + 31 = 4096 goes to
    // overflow. Both are too large for a run, which takes needs up to 4096 / 8 / 4 = 128.
    void* fits = a.Allocate(4096 - 16 - 15 - 1, 16);
    void* over = a.Allocate(4096 - 16 - 15, 16);
    EXPECT_EQ(a.GetOverflowAllocationCount(), 1);
    EXPECT_TRUE(a.Contains(fits));
    EXPECT_TRUE(a.Contains(over));
    EXPECT_EQ(a.GetPtrSize(over), 4096u - 31u);
    a.Deallocate(over);
    a.Deallocate(fits);
    EXPECT_EQ(a.GetOverflowAllocationCount(), 0);
    // An overflow block leaves the list on release. The same check on fits would still succeed,
    // because block memory is recognised by address range alone.
    EXPECT_FALSE(a.Contains(over));
}

TEST(ThreadsafeLinearAllocator, CountsStayRightAcrossThreadsAndEmptyBlocksComeBack)
{
    // The 4000 pieces need at least 47 bytes each, 188000 in all, so they outgrow the two 16 KB
    // blocks and the rest go to overflow.
    ThreadsafeLinearAllocator a(16 * 1024, 2, false, "ALLOC_TEMP_BACKGROUND_JOB");
    std::vector<void*> made(4000);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&, t] {
            for (int i = t; i < 4000; i += 4)
            {
                made[i] = a.Allocate(16 + i % 48, 16);
                memset(made[i], t, 16);
            }
        });
    for (std::thread& t : producers)
        t.join();
    std::vector<std::thread> consumers;
    for (int t = 0; t < 4; ++t)
        consumers.emplace_back([&, t] {
            // Starting at 3 - t makes consumer t release what producer 3 - t made, so no piece is
            // released by the thread that allocated it.
            for (int i = 3 - t; i < 4000; i += 4)
                a.Deallocate(made[i]);
        });
    for (std::thread& t : consumers)
        t.join();
    EXPECT_EQ(a.GetOverflowAllocationCount(), 0);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(a.GetBlockCount(), 2);
    // Filling both blocks left no current block; the release that emptied one of them must have
    // made it current again.
    EXPECT_GE(a.GetCurrentBlock(), 0);
    void* again = a.Allocate(64, 16);
    EXPECT_TRUE(a.Contains(again));
    EXPECT_EQ(a.GetOverflowAllocationCount(), 0);
    a.Deallocate(again);
}

// A thread keeps a run of the allocator it used; the run must neither keep a drained block busy
// once the thread is done nor be touched after its allocator is gone.
TEST(ThreadsafeLinearAllocator, ThreadRunsCloseWhenTheirThreadEndsAndOutliveTheirAllocator)
{
    ThreadsafeLinearAllocator a(64 * 1024, 2, true, "ALLOC_TEMP_JOB");
    std::vector<void*> made(8);
    std::thread maker([&] {
        for (void*& p : made)
            p = a.Allocate(48, 16);
    });
    maker.join();
    // The ended thread closed its run, but its eight live pieces still hold the block. The figure
    // counts the block's used bytes, one run of 8192 plus 15 for alignment, not the 8 * 48
    // requested.
    EXPECT_NE(a.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(a.GetFrameCounter(0), 8);
    for (void* p : made)
        a.Deallocate(p);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(a.GetFrameCounter(0), 0);

    std::thread user([] {
        {
            ThreadsafeLinearAllocator gone(64 * 1024, 2, false, "ALLOC_TEMP_BACKGROUND_JOB");
            void* p = gone.Allocate(48, 16);
            gone.Deallocate(p);
        }
        // The allocator above is gone while this thread's run entry for it remains.
        ThreadsafeLinearAllocator b(64 * 1024, 2, false, "ALLOC_TEMP_BACKGROUND_JOB");
        // b has an identity of its own, so the stale entry cannot match even if b sits at the same
        // address; the entry is found dead and reused for b.
        void* p = b.Allocate(48, 16);
        EXPECT_TRUE(b.Contains(p));
        EXPECT_EQ(b.GetFrameCounter(0), 1);
        b.Deallocate(p);
        EXPECT_EQ(b.GetAllocatedMemorySize(), 0u);
    });
    user.join();
}

TEST(ThreadsafeLinearAllocator, WarnsOnceAboutAllocationsOlderThanFourFrames)
{
    ThreadsafeLinearAllocator warning(4096, 2, true, "ALLOC_TEMP_JOB");
    ThreadsafeLinearAllocator silent(4096, 2, false, "ALLOC_TEMP_BACKGROUND_JOB");
    void* old = warning.Allocate(32, 16);
    void* quiet = silent.Allocate(32, 16);
    testing::internal::CaptureStderr();
    // Slot 0 holds both allocations and comes round at the fourth call, which warns and takes the
    // count as the new baseline. At the eighth call the gain is 1 - 1 = 0, so nothing more is
    // logged.
    for (int frame = 0; frame < 8; ++frame)
    {
        warning.FrameMaintenance(false);
        silent.FrameMaintenance(false);
    }
    const std::string text = testing::internal::GetCapturedStderr();
    const std::string leak = "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak";
    EXPECT_NE(text.find(leak), std::string::npos);
    // Both allocators would log the same text, so a single match also shows that silent logged
    // nothing.
    EXPECT_EQ(text.find(leak), text.rfind(leak));
    EXPECT_NE(text.find("TLA_DEBUG_STACK_LEAK"), std::string::npos);
    warning.Deallocate(old);
    silent.Deallocate(quiet);
}

// A thread releasing the pieces of its own open run counts them back without atomics; once all
// came back the run is filled again from its start, while a piece still live or released by
// another thread keeps what follows it from being handed out twice.
TEST(ThreadsafeLinearAllocator, PiecesReleasedByTheirOwnThreadAreReusedOnlyWhenTheRunIsEmpty)
{
    ThreadsafeLinearAllocator a(64 * 1024, 2, true, "ALLOC_TEMP_JOB");
    char* first[6];
    for (int i = 0; i < 6; ++i)
    {
        first[i] = static_cast<char*>(a.Allocate(40, 16));
        memset(first[i], 'a' + i, 40);
    }
    EXPECT_EQ(a.GetFrameCounter(0), 6);
    for (int i = 5; i >= 1; --i)
        a.Deallocate(first[i]);
    EXPECT_EQ(a.GetFrameCounter(0), 1);
    // first[0] is still live: the run goes on after the last piece, never over first[0].
    char* next = static_cast<char*>(a.Allocate(40, 16));
    EXPECT_GT(next, first[5]);
    EXPECT_EQ(first[0][39], 'a');
    // These two releases bring the run's count from 2 to 0, which moves its cursor back to the
    // start; an equal request then lands on first[0].
    a.Deallocate(next);
    a.Deallocate(first[0]);
    EXPECT_EQ(a.GetFrameCounter(0), 0);
    char* again = static_cast<char*>(a.Allocate(40, 16));
    EXPECT_EQ(again, first[0]);

    // A piece released on another thread stays counted in the run until the run closes, so the
    // owner's releases alone never make the run start over.
    char* other = static_cast<char*>(a.Allocate(40, 16));
    std::thread([&] { a.Deallocate(other); }).join();
    a.Deallocate(again);
    char* after = static_cast<char*>(a.Allocate(40, 16));
    EXPECT_GT(after, other);
    EXPECT_EQ(a.GetFrameCounter(0), 1);
    a.Deallocate(after);
    EXPECT_EQ(a.GetFrameCounter(0), 0);
    // Asking for the size closes this thread's run: the 1 piece it still counts is added to a
    // pending count of -1, and the resulting 0 gives up the run's hold on the block.
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    testing::internal::CaptureStderr();
    a.FrameMaintenance(true);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("remaining Allocations"), std::string::npos);
}

TEST(ThreadsafeLinearAllocator, ForeignPointersAreReportedAndNothingChanges)
{
    ThreadsafeLinearAllocator a(4096, 2, true, "ALLOC_TEMP_JOB");
    void* live = a.Allocate(32, 16);
    alignas(16) static char foreign[64];
    testing::internal::CaptureStderr();
    a.Deallocate(foreign + 16);
    a.Deallocate(live);
    // The address still lies in a block, but its header is now tagged as released, so this call is
    // reported and changes no counter.
    a.Deallocate(live);
    const std::string text = testing::internal::GetCapturedStderr();
    const std::string error = "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!";
    ASSERT_NE(text.find(error), std::string::npos);
    EXPECT_NE(text.find(error), text.rfind(error));
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
}

TEST(PageAllocator, PagesAreHandedOutUpToTheLimitAndReleasedTogether)
{
    PageAllocator pages("Culling", kMemDefault);
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
        ASSERT_NE(pages.AllocatePage(16), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(pages.AllocatePage(16), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Culling Page Allocator out of memory. Maximum allowed memory: 256.0 MB"), std::string::npos);
    pages.ReleaseAllPages();
    EXPECT_EQ(pages.GetPageCount(), 0);
    void* page = pages.AllocatePage(64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page) % 64, 0u);

    PagedLinearAllocator linear(&pages);
    char* a = static_cast<char*>(linear.Allocate(5));
    char* b = static_cast<char*>(linear.Allocate(8));
    EXPECT_EQ(b - a, 8);
    // Taken after a and b were served, so the five larger requests, 72000 bytes together, may add
    // only one page.
    const int before = pages.GetPageCount();
    for (int i = 0; i < 4; ++i)
        linear.Allocate(8000);
    void* wide = linear.Allocate(40000);
    EXPECT_NE(wide, nullptr);
    EXPECT_EQ(pages.GetPageCount(), before + 1);
}

TEST(BatchAllocator, OneBlockHoldsTheRootAndItsArrays)
{
    struct Root
    {
        int32_t* values;
    };
    Root* root = nullptr;
    int32_t* tail = nullptr;
    BatchAllocator batch;
    EXPECT_EQ(batch.Add(&root, -1, 8, 1, 8), 0);
    EXPECT_EQ(batch.AddAtOffset(offsetof(Root, values), 0, 12, 3, 16), 1);
    // The root takes bytes 0 to 7, the array starts at the next multiple of 16, and 16 + 3 * 12
    // gives the total of 52.
    EXPECT_EQ(batch.GetOffset(1), 16u);
    EXPECT_EQ(batch.GetTotalSize(), 52u);
    EXPECT_EQ(batch.GetAlignment(), 16u);
    batch.AlignTo64();
    // An alignment of 4 alone would put tail at 52; the call above moves it to 64.
    EXPECT_EQ(batch.Add(&tail, -1, 4, 1, 4), 2);
    EXPECT_EQ(batch.GetOffset(2), 64u);
    // The offsets are settled before any memory exists; Commit makes the block and writes root,
    // root->values and tail from them, so one free releases everything.
    void* block = batch.Commit(kMemDefault);
    ASSERT_EQ(static_cast<void*>(root), block);
    EXPECT_EQ(reinterpret_cast<char*>(root->values), static_cast<char*>(block) + 16);
    EXPECT_EQ(reinterpret_cast<char*>(tail), static_cast<char*>(block) + 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    ZELKO_FREE(kMemDefault, block);
}

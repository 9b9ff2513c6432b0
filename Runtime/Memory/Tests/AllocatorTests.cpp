#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>
#include "Runtime/Memory/AllocationHeader.h"
#include "Runtime/Memory/AllocationPageTable.h"
#include "Runtime/Memory/DebugAllocator.h"
#include "Runtime/Memory/DynamicHeapAllocator.h"
#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/PointerSet.h"
#include "Runtime/Memory/ThreadBlockCache.h"
#include "Runtime/Memory/TLSFHeap.h"
#include "Runtime/Memory/ZelkoDefaultAllocator.h"

typedef ZelkoDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef DynamicHeapAllocator<LowLevelAllocator> HeapAllocator;

TEST(ZelkoDefaultAllocator, PaddingIsRecordedAndFilled)
{
    DefaultAllocator a("test");
    char* p = static_cast<char*>(a.Allocate(100, 64));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    const size_t padding = AllocationHeader::GetPadding(p);
    EXPECT_EQ(AllocationHeader::GetSize(p), 100u);
    if (padding != 0)
    {
        int32_t stored;
        memcpy(&stored, p - 12, 4);
        EXPECT_EQ(static_cast<size_t>(stored), padding);
        const char* raw = p - 8 - padding;
        for (size_t i = 0; i + 4 < padding; ++i)
            EXPECT_EQ(static_cast<unsigned char>(raw[i]), 0xAB) << i;
    }
    a.Deallocate(p);
}

TEST(ZelkoDefaultAllocator, ContainsAnswersOnlyForLiveUserPointersAndTablesShrinkBack)
{
    DefaultAllocator a("test");
    DefaultAllocator other("other");
    const size_t overheadBefore = a.GetOverheadSize();
    char* p = static_cast<char*>(a.Allocate(48, 16));
    char* q = static_cast<char*>(other.Allocate(48, 16));
    EXPECT_TRUE(a.Contains(p));
    EXPECT_FALSE(a.Contains(p + 1));
    EXPECT_FALSE(a.Contains(p + 16));
    EXPECT_FALSE(a.Contains(q));
    EXPECT_EQ(a.GetPtrSize(p), 48u);
    EXPECT_GT(a.GetOverheadSize(), overheadBefore + 23);
    a.Deallocate(p);
    EXPECT_FALSE(a.Contains(p));
    EXPECT_EQ(a.GetOverheadSize(), overheadBefore);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
    other.Deallocate(q);
}

// Each thread's heap lies in granules of its own, which the allocator gives shards as it first
// sees them; a block released on another thread than the one that made it, and a pointer into a
// granule the allocator never saw, must still find the shard that knows about them.
TEST(ZelkoDefaultAllocator, BlocksOfManyThreadsFindTheirShardsAndUnseenGranulesHoldNone)
{
    DefaultAllocator a("test");
    constexpr int kThreads = 6;
    constexpr int kBlocks = 2000;
    std::vector<std::vector<void*>> blocks(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&a, &blocks, t] {
            for (int i = 0; i < kBlocks; ++i)
                blocks[t].push_back(a.Allocate(16 + (i % 7) * 16, 16));
        });
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    EXPECT_EQ(a.GetNumberOfAllocations(), kThreads * kBlocks);
    for (const std::vector<void*>& list : blocks)
        for (void* p : list)
            ASSERT_TRUE(a.Contains(p));
    // Addresses in granules far from any heap: never recorded, and asking leaves no trace.
    for (uintptr_t granule = 1; granule < 4096; ++granule)
        ASSERT_FALSE(a.Contains(reinterpret_cast<void*>((granule << 26) + 4096))) << granule;
    // Each thread releases the blocks of the next one; the statistics read meanwhile on this
    // thread stay within what was held.
    const size_t reserved = a.GetReservedMemorySize();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&a, &blocks, t] {
            for (void* p : blocks[(t + 1) % kThreads])
                a.Deallocate(p);
        });
    for (int i = 0; i < 200; ++i)
    {
        const int live = a.GetNumberOfAllocations();
        EXPECT_GE(live, 0);
        EXPECT_LE(live, kThreads * kBlocks);
        EXPECT_LE(a.GetReservedMemorySize(), reserved);
        EXPECT_LE(a.GetOverheadSize(), reserved);
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(a.GetOverheadSize(), 0u);
    for (const std::vector<void*>& list : blocks)
        for (void* p : list)
            ASSERT_FALSE(a.Contains(p));
}

// Each case runs on a thread of its own, whose kept blocks start empty and go back at its end.
TEST(ThreadBlockCache, KeptBlocksServeTheirClassOnTheirThreadWithinTheLimits)
{
    if (!ThreadBlockCache::kKeepsBlocks)
        GTEST_SKIP() << "this build gives every block straight back to the system";
    std::thread([] {
        void* p = ThreadBlockCache::Allocate(40);
        ThreadBlockCache::Free(p, 40);
        EXPECT_EQ(ThreadBlockCache::GetKeptBlockCount(), 1u);
        // Same 16-byte class: the kept block; another class: a block of its own.
        void* larger = ThreadBlockCache::Allocate(60);
        EXPECT_NE(larger, p);
        void* same = ThreadBlockCache::Allocate(33);
        EXPECT_EQ(same, p);
        memset(same, 1, 48);
        // Another thread never sees this thread's kept blocks.
        ThreadBlockCache::Free(same, 33);
        std::thread([p] {
            void* theirs = ThreadBlockCache::Allocate(40);
            EXPECT_NE(theirs, p);
            ThreadBlockCache::Free(theirs, 40);
        }).join();
        ThreadBlockCache::Free(larger, 60);
        // Large blocks are never kept; a class keeps at most its limit.
        ThreadBlockCache::Free(ThreadBlockCache::Allocate(4096), 4096);
        EXPECT_EQ(ThreadBlockCache::GetKeptBlockCount(), 2u);
        std::vector<void*> many(ThreadBlockCache::kMaxBlocksPerClass + 10);
        for (void*& b : many)
            b = ThreadBlockCache::Allocate(20);
        for (void* b : many)
            ThreadBlockCache::Free(b, 20);
        EXPECT_EQ(ThreadBlockCache::GetKeptBlockCount(), 2u + ThreadBlockCache::kMaxBlocksPerClass);
        ThreadBlockCache::ReleaseThreadBlocks();
        EXPECT_EQ(ThreadBlockCache::GetKeptBlockCount(), 0u);
        // Keeping goes on after an explicit release.
        ThreadBlockCache::Free(ThreadBlockCache::Allocate(40), 40);
        EXPECT_EQ(ThreadBlockCache::GetKeptBlockCount(), 1u);
    }).join();
}

// A block one allocator released may serve another allocator next; neither may then take it for
// its own, and the statistics stay exact.
TEST(ThreadBlockCache, ReusedBlocksBelongOnlyToTheAllocatorThatHoldsThemNow)
{
    DefaultAllocator a("test");
    IphoneNewLabelAllocator n("IOS new_delete");
    std::thread([&] {
        char* p = static_cast<char*>(a.Allocate(48, 16));
        a.Deallocate(p);
        EXPECT_FALSE(a.Contains(p));
        char* q = static_cast<char*>(a.Allocate(48, 16));
        if (ThreadBlockCache::kKeepsBlocks)
        {
            EXPECT_EQ(q, p);
        }
        EXPECT_TRUE(a.Contains(q));
        EXPECT_EQ(a.GetPtrSize(q), 48u);
        EXPECT_EQ(a.GetAllocatedMemorySize(), 48u);
        EXPECT_EQ(a.GetNumberOfAllocations(), 1);
        a.Deallocate(q);

        // 32 bytes behind the system allocator's 16-byte header and 16 bytes behind the default
        // allocator's header and padding need the same class, so the block changes hands.
        void* x = n.Allocate(32, 16);
        n.Deallocate(x);
        void* d = a.Allocate(16, 16);
        // The same system block: 16 bytes in, or 8 where the system aligns its blocks to 8 only.
        if (ThreadBlockCache::kKeepsBlocks)
        {
            EXPECT_TRUE(d == x || static_cast<char*>(d) + 8 == x);
        }
        EXPECT_TRUE(a.Contains(d));
        EXPECT_FALSE(n.Contains(d));
        a.Deallocate(d);
        void* y = n.Allocate(32, 16);
        EXPECT_TRUE(n.Contains(y));
        EXPECT_FALSE(a.Contains(y));
        n.Deallocate(y);
        EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
        EXPECT_EQ(a.GetNumberOfAllocations(), 0);
    }).join();
}

// The table never reads the addresses it records, so made-up ones place blocks exactly: two
// leaves under one level-3 node, a neighbour 256 KB away, and a second 4 GB region.
TEST(AllocationPageTable, KeptPathFollowsNodesAsTheyComeAndGo)
{
    const uintptr_t base = uintptr_t(0x7f1234500000);
    const void* a = reinterpret_cast<const void*>(base + 0x10);
    const void* aNext = reinterpret_cast<const void*>(base + 0x20);
    const void* b = reinterpret_cast<const void*>(base + 0x2000);
    const void* far = reinterpret_cast<const void*>(base + 0x40000);
    const void* otherRegion = reinterpret_cast<const void*>(base + (uintptr_t(1) << 32));
    AllocationPageTable table;
    for (const void* p : {a, b, far, otherRegion})
        ASSERT_TRUE(table.Record(p));
    const size_t fullOverhead = table.GetOverhead();

    EXPECT_FALSE(table.Forget(aNext));
    EXPECT_FALSE(table.Forget(reinterpret_cast<const void*>(base + 0x18)));
    EXPECT_TRUE(table.Forget(a));
    EXPECT_FALSE(table.Forget(a));
    // a's leaf is gone, its level-3 node stays for b.
    EXPECT_LT(table.GetOverhead(), fullOverhead);
    EXPECT_FALSE(table.IsRecorded(a));
    EXPECT_TRUE(table.IsRecorded(b));
    EXPECT_TRUE(table.IsRecorded(far));
    EXPECT_TRUE(table.IsRecorded(otherRegion));
    EXPECT_TRUE(table.IsRecorded(b));

    ASSERT_TRUE(table.Record(aNext));
    EXPECT_TRUE(table.IsRecorded(aNext));
    EXPECT_FALSE(table.IsRecorded(a));
    EXPECT_EQ(table.GetOverhead(), fullOverhead);

    for (const void* p : {b, aNext, otherRegion, far})
        EXPECT_TRUE(table.Forget(p));
    EXPECT_EQ(table.GetOverhead(), 0u);
    for (const void* p : {a, aNext, b, far, otherRegion})
        EXPECT_FALSE(table.IsRecorded(p));
    ASSERT_TRUE(table.Record(b));
    EXPECT_TRUE(table.IsRecorded(b));
    EXPECT_TRUE(table.Forget(b));
    EXPECT_EQ(table.GetOverhead(), 0u);
}

// A heap spread over more 4 GB windows than the region table holds inline (as a sanitizer's
// is): every block stays tracked, the message is handed out once for the owner to post after
// its lock, and releasing everything leaves only the grown region table.
TEST(AllocationPageTable, ManyRegionsStayTrackedAndWarnOnce)
{
    AllocationPageTable table;
    std::vector<const void*> blocks;
    for (uintptr_t window = 1; window <= 40; ++window)
        blocks.push_back(reinterpret_cast<const void*>((window << 32) + 0x1230));
    int warnings = 0;
    for (const void* p : blocks)
    {
        ASSERT_TRUE(table.Record(p));
        warnings += table.TakeRegionWarning();
    }
    EXPECT_EQ(warnings, 1);
    for (const void* p : blocks)
        EXPECT_TRUE(table.IsRecorded(p));
    const size_t grownTable = table.GetOverhead() - 40 * (2 * 129 * 8 + 33 * 8 + 17 * 4);
    for (const void* p : blocks)
        EXPECT_TRUE(table.Forget(p));
    EXPECT_EQ(table.GetOverhead(), grownTable);
    EXPECT_FALSE(table.TakeRegionWarning());
    for (const void* p : blocks)
        EXPECT_FALSE(table.IsRecorded(p));
}

TEST(ZelkoDefaultAllocator, ReallocationKeepsBytesWhenThePaddingChanges)
{
    DefaultAllocator a("test");
    for (int align : {16, 64, 256})
    {
        unsigned char* p = static_cast<unsigned char*>(a.Allocate(200, align));
        for (int i = 0; i < 200; ++i)
            p[i] = static_cast<unsigned char>(i);
        p = static_cast<unsigned char*>(a.Reallocate(p, 100000, align));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
        EXPECT_TRUE(a.Contains(p));
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(p[i], static_cast<unsigned char>(i)) << align;
        EXPECT_EQ(a.GetAllocatedMemorySize(), 100000u);
        a.Deallocate(p);
    }
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
}

TEST(DynamicHeapAllocator, PoolsComeAndGoWithTheirBlocks)
{
    HeapAllocator a(1024 * 1024, 0, true, "test");
    void* p = a.Allocate(100, 16);
    EXPECT_EQ(a.GetPoolCount(), 1);
    EXPECT_EQ(a.GetReservedMemorySize(), 1024u * 1024u);
    EXPECT_TRUE(a.Contains(p));
    a.Deallocate(p);
    EXPECT_EQ(a.GetPoolCount(), 0);
    EXPECT_EQ(a.GetReservedMemorySize(), 0u);

    // 300 KB is more than a quarter of the pool: a large block, owned only at its exact address.
    char* large = static_cast<char*>(a.Allocate(300 * 1024, 16));
    EXPECT_EQ(a.GetPoolCount(), 0);
    EXPECT_TRUE(a.Contains(large));
    EXPECT_FALSE(a.Contains(large + 16));
    EXPECT_EQ(a.GetPtrSize(large), 300u * 1024u);

    // Fill the first pool, then a 200 KB request opens a second pool, which goes to the front.
    std::vector<void*> fill;
    for (int i = 0; i < 5; ++i)
        fill.push_back(a.Allocate(200 * 1024, 16));
    ASSERT_EQ(a.GetPoolCount(), 1);
    const void* firstPool = a.GetPoolMemory(0);
    void* next = a.Allocate(200 * 1024, 16);
    EXPECT_EQ(a.GetPoolCount(), 2);
    EXPECT_NE(a.GetPoolMemory(0), firstPool);
    EXPECT_GE(static_cast<const char*>(next), static_cast<const char*>(a.GetPoolMemory(0)));

    // A pool block grown beyond what a pool holds moves to a large block with its contents.
    char* grown = static_cast<char*>(a.Allocate(64, 16));
    memcpy(grown, "pool contents", 14);
    grown = static_cast<char*>(a.Reallocate(grown, 2 * 1024 * 1024, 16));
    EXPECT_STREQ(grown, "pool contents");
    EXPECT_EQ(a.GetPtrSize(grown), 2u * 1024u * 1024u);

    for (void* f : fill)
        a.Deallocate(f);
    a.Deallocate(next);
    a.Deallocate(large);
    a.Deallocate(grown);
    EXPECT_EQ(a.GetPoolCount(), 0);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
    int local = 0;
    EXPECT_FALSE(a.TryDeallocate(&local));
}

TEST(TLSFHeap, ReleasedNeighboursCoalesceAndAreReused)
{
    std::vector<char> memory(64 * 1024);
    TLSFHeap* heap = tlsf_create(memory.data(), memory.size());
    ASSERT_NE(heap, nullptr);
    // At the heap's own 8-byte granularity a released block is found again at once.
    void* a = tlsf_memalign(heap, 8, 256);
    void* b = tlsf_memalign(heap, 8, 256);
    void* c = tlsf_memalign(heap, 8, 256);
    ASSERT_TRUE(a && b && c);
    tlsf_free(heap, a);
    EXPECT_EQ(tlsf_memalign(heap, 8, 256), a);
    tlsf_free(heap, a);
    tlsf_free(heap, b);
    // a and b merged: a request that needs both fits where a was.
    void* ab = tlsf_memalign(heap, 8, 500);
    EXPECT_EQ(ab, a);
    EXPECT_EQ(tlsf_check(heap), 0);
    // The last block grows into the free space after it; aligned requests split off the
    // leading gap and keep the heap consistent.
    void* grown = tlsf_realloc(heap, c, 8, 4000);
    EXPECT_EQ(grown, c);
    void* aligned = tlsf_memalign(heap, 256, 1000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
    tlsf_free(heap, ab);
    tlsf_free(heap, aligned);
    tlsf_free(heap, grown);
    EXPECT_EQ(tlsf_check(heap), 0);
    int blocks = 0;
    tlsf_walk_pool(heap, [](void*, size_t, int used, void* user) { *static_cast<int*>(user) += used ? 100 : 1; }, &blocks);
    EXPECT_EQ(blocks, 1);
}

TEST(TLSFHeap, CreateRefusesPoolsBelowTheMinimum)
{
    std::vector<char> memory(8192);
    testing::internal::CaptureStdout();
    EXPECT_EQ(tlsf_create(memory.data(), 6575), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tlsf_create: Pool size must be at least 6576 bytes.\n");
    EXPECT_NE(tlsf_create(memory.data(), 6576), nullptr);
}

TEST(IphoneNewLabelAllocator, ContainsOnlyItsOwnBlockStarts)
{
    IphoneNewLabelAllocator a("IOS new_delete");
    HeapAllocator pools(1024 * 1024, 0, true, "pools");
    char* p = static_cast<char*>(a.Allocate(64, 16));
    void* pooled = pools.Allocate(64, 16);
    EXPECT_TRUE(a.Contains(p));
    EXPECT_FALSE(a.Contains(p + 16));
    EXPECT_FALSE(a.Contains(pooled));
    EXPECT_EQ(a.GetPtrSize(p), 64u);
    a.Deallocate(p);
    EXPECT_FALSE(a.Contains(p));
    pools.Deallocate(pooled);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);

    // A foreign pointer at a page start, with nothing readable in front: no read, no owner.
    const size_t page = static_cast<size_t>(getpagesize());
    char* mapping = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mapping, MAP_FAILED);
    mprotect(mapping, page, PROT_NONE);
    EXPECT_FALSE(a.Contains(mapping + page));
    EXPECT_FALSE(a.TryDeallocate(mapping + page));
    munmap(mapping, 2 * page);
    // Page-aligned blocks of its own are still found.
    void* aligned = a.Allocate(100, 4096);
    EXPECT_TRUE(a.Contains(aligned));
    EXPECT_TRUE(a.TryDeallocate(aligned));
    EXPECT_FALSE(a.Contains(aligned));
}

// Ownership is decided from the allocator's own record of its blocks: a released block, a
// block of the plain system heap (whose bytes in front are the heap's own, or a sanitizer's
// red zone) and the inside of a block whose contents copy a header are never taken for ours.
TEST(IphoneNewLabelAllocator, OwnershipNeverReadsMemoryThatIsNotItsOwn)
{
    IphoneNewLabelAllocator a("IOS new_delete");
    void* released = a.Allocate(48, 16);
    ASSERT_NE(released, nullptr);
    a.Deallocate(released);
    EXPECT_FALSE(a.Contains(released));
    EXPECT_FALSE(a.TryDeallocate(released));
    EXPECT_EQ(a.GetPtrSize(released), 0u);

    void* foreign = std::malloc(64);
    ASSERT_NE(foreign, nullptr);
    EXPECT_FALSE(a.Contains(foreign));
    EXPECT_FALSE(a.TryDeallocate(foreign));
    std::free(foreign);

    // Every 16 bytes of these blocks repeat the 16 bytes in front of the block.
    std::vector<char*> blocks;
    for (int i = 0; i < 4; ++i)
    {
        char* p = static_cast<char*>(a.Allocate(256, 16));
        ASSERT_NE(p, nullptr);
        for (int offset = 0; offset < 256; offset += 16)
            memcpy(p + offset, p - 16, 16);
        blocks.push_back(p);
    }
    for (char* p : blocks)
    {
        EXPECT_TRUE(a.Contains(p));
        for (int offset = 16; offset < 256; offset += 16)
            EXPECT_FALSE(a.Contains(p + offset)) << "offset " << offset;
        EXPECT_TRUE(a.TryDeallocate(p));
    }
}

// Threads allocate, query and release at once; each finds its own blocks and releases each once.
TEST(IphoneNewLabelAllocator, OwnershipHoldsUnderConcurrentUse)
{
    IphoneNewLabelAllocator a("IOS new_delete");
    std::vector<std::thread> threads;
    std::vector<int> faults(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&a, &faults, t] {
            void* blocks[64];
            for (int round = 0; round < 200; ++round)
            {
                for (void*& b : blocks)
                    b = a.Allocate(size_t(16 + 16 * (round % 8)), round % 3 == 0 ? 64 : 16);
                for (void* b : blocks)
                    faults[t] += b == nullptr || !a.Contains(b) || a.GetPtrSize(b) != size_t(16 + 16 * (round % 8));
                for (void* b : blocks)
                    faults[t] += !a.TryDeallocate(b);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(faults[t], 0) << "thread " << t;
}

TEST(PointerSet, ChurnKeepsTheTableSmallAndAnswersExactly)
{
    PointerSet set;
    alignas(16) static char blocks[4096];
    for (int round = 0; round < 100000; ++round)
    {
        char* p = blocks + 16 * (round % 200) + 16;
        ASSERT_TRUE(set.Insert(p));
        ASSERT_TRUE(set.Contains(p));
        ASSERT_FALSE(set.Contains(p + 16));
        ASSERT_TRUE(set.Remove(p));
        ASSERT_FALSE(set.Contains(p));
    }
    EXPECT_EQ(set.Size(), 0u);
    EXPECT_LE(set.Capacity(), 64u);
}

class DebugAllocatorTest : public testing::Test
{
protected:
    DebugAllocator m_Allocator{"ALLOC_DEBUG"};
};

TEST_F(DebugAllocatorTest, BlocksEndAtTheGuardPageAndAddressesAreNeverReused)
{
    char* p = static_cast<char*>(m_Allocator.Allocate(4080, 16));
    ASSERT_NE(p, nullptr);
    const uintptr_t end = reinterpret_cast<uintptr_t>(p) + 4080;
    EXPECT_EQ(end % static_cast<uintptr_t>(getpagesize()), 0u);
    memset(p, 1, 4080);
    EXPECT_TRUE(m_Allocator.Contains(p));
    EXPECT_EQ(m_Allocator.GetPtrSize(p), 4080u);
    m_Allocator.Deallocate(p);
    EXPECT_FALSE(m_Allocator.Contains(p));
    void* again = m_Allocator.Allocate(4080, 16);
    EXPECT_NE(again, p);
    char* moved = static_cast<char*>(m_Allocator.Reallocate(again, 10, 64));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 64, 0u);
    m_Allocator.Deallocate(moved);
    EXPECT_EQ(m_Allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(m_Allocator.GetReservedMemorySize(), 0u);
}

TEST_F(DebugAllocatorTest, ContainsNeverReadsInFrontOfForeignPointers)
{
    // A page with nothing mapped in front of it: reading the word before it would fault.
    const size_t page = static_cast<size_t>(getpagesize());
    char* mapping = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mapping, MAP_FAILED);
    mprotect(mapping, page, PROT_NONE);
    EXPECT_FALSE(m_Allocator.Contains(mapping + page));
    EXPECT_EQ(m_Allocator.GetPtrSize(mapping + page), 0u);
    m_Allocator.Deallocate(mapping + page);
    munmap(mapping, 2 * page);
}

TEST(DebugAllocatorDeathTest, WritingPastTheEndFaults)
{
#if defined(ZELKO_SANITIZED_BUILD)
    GTEST_SKIP() << "the sanitizer reports the fault itself and exits instead of dying by the signal";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The fault kills the process, or, under a sanitizer that catches the signal, ends it with
    // the sanitizer's report; a write that does not fault exits with 0 and fails the test.
    EXPECT_DEATH(
        {
            DebugAllocator a("ALLOC_DEBUG");
            volatile char* p = static_cast<char*>(a.Allocate(4080, 16));
            p[4079] = 1;
            p[4080] = 1;
            std::exit(0);
        },
        "");
}

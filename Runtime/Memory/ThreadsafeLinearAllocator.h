#pragma once
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/PointerSet.h"
#include "Runtime/Threading/Mutex.h"
#include <atomic>

// A lock-free bump allocator over fixed-size blocks shared by all threads, for memory that
// jobs allocate on one thread and release on another; it lives at most four frames. A block is
// reused once its live allocations drop to 0; what no block can serve goes to TempOverflow.
// Each allocation has a 16-byte header {size; block index, overflow bit, distance, tag, frame}.
// So that job threads do not contend, a thread claims a run of a few kilobytes from the current
// block with one atomic addition (the run counts as one live allocation of the block) and bumps
// small requests inside it; the run's own counter holds its live allocations plus one while its
// thread still fills it. A block allocation's distance leads to its run's counter (0: the
// allocation was taken from the block directly). A piece released by the thread whose open run
// it came from is taken back from that thread's count, without atomics. The frame counters are
// split into stripes, one cache line each, owned by one thread each; their sum is the counter.
// Invariant: a block is reset only while it has no live allocation or open run; the header of a
// pointer is read only after the pointer was found inside a block or among the live overflow
// allocations; a run's counter reaches 0 only once, after which its bytes are never handed out.
// Threading: any thread; allocation and release are lock-free, m_Mutex is taken only to change
// the current block or to track overflow allocations; FrameMaintenance on the main thread. A
// thread's open run is closed when it is full, when the thread ends, or at ThreadCleanup; a
// thread's stripe is written only by that thread (the last one, shared, with atomics).
class ThreadsafeLinearAllocator final : public BaseAllocator
{
public:
    ThreadsafeLinearAllocator(int blockSize, int maxBlocks, bool leakWarning, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    // Closes the calling thread's open run first; a block held by another thread's open run counts.
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    void FrameMaintenance(bool cleanup) override;
    void ThreadCleanup() override;

    int GetBlockCount() const { return m_BlockCount.load(std::memory_order_acquire); }
    int GetCurrentBlock() const { return m_CurrentBlock.load(std::memory_order_acquire); }
    int GetOverflowAllocationCount() const { return m_OverflowAllocations.load(std::memory_order_acquire); }

    // Live allocations made in the given frame slot (0 to 3) since the slot was last recycled.
    int GetFrameCounter(int slot) const;

    // The head of a run of small allocations (defined where it is used).
    struct Run;
    // Closes the calling thread's run of the allocator with this identity when that allocator
    // still exists (a thread's end comes here).
    static void CloseRunOfEndingThread(uint64_t identity, ThreadsafeLinearAllocator* allocator, Run* run, int made);
    // Gives a thread's frame-counter stripe back when the thread ends; the thread then counts in
    // the shared stripe, since its stripe may go to a new thread at once.
    static void ReleaseStripe(int& stripe);

private:
    // Used bytes in the low 32 bits and live allocations in the high 32 bits, so one atomic
    // addition claims a piece and counts it.
    struct Block
    {
        std::atomic<char*> memory;
        std::atomic<uint64_t> usedAndLive;
        // Keeps the counters of neighbouring blocks off each other's cache lines.
        char padding[48];
    };
    static constexpr uint64_t kOneLive = uint64_t(1) << 32;

    // One cache line of the four frame counters, so threads on different stripes never share one.
    struct alignas(64) FrameStripe
    {
        std::atomic<int32_t> counters[4];
    };
    static constexpr int kFrameStripes = 64;
    static constexpr int kSharedStripe = kFrameStripes - 1;

    int FindBlock(const void* p) const;
    bool SwitchBlock(int current);
    bool ResetBlock(int index);
    // Takes bytes from the current block, switching blocks when it is full; null when no block can
    // serve them. The block's live count includes the claim.
    char* ClaimFromBlocks(uint64_t bytes, int& index);
    // Every request the thread's open run does not serve at once.
    void* AllocateSlow(size_t size, int align, uint64_t need);
    void* AllocateOverflow(size_t size, int align, uint64_t need);
    char* AllocateFromRun(uint64_t need, int& index, uint64_t& distance);
    void CloseRun(Run* run, int made);
    void ReleaseRunReference(Run* run, int index);
    void ReleaseBlockReference(int index);
    // Releases p when it lies in the calling thread's open run; false otherwise (nothing changed).
    bool ReleaseFromOwnRun(void* p);
    // Every release that is not of a piece of the thread's open run.
    void DeallocateSlow(void* p);
    static int StripeOfThisThread();
    static int TakeStripe();
    int SumOfStripes(int slot) const;
    void AddToFrameCounter(int slot, int32_t delta);
    void AddToStripe(int stripe, int slot, int32_t delta);

    Block* m_Blocks;
    std::atomic<int32_t>* m_OpenRuns;
    int32_t m_BlockSize;
    int32_t m_MaxBlocks;
    int32_t m_RunSize;
    uint64_t m_Identity;
    bool m_LeakWarning;
    std::atomic<int32_t> m_FrameSlot{0};
    // Read on every allocation, written only when the current block changes.
    alignas(64) std::atomic<int32_t> m_CurrentBlock{-1};
    std::atomic<int32_t> m_BlockCount{0};
    std::atomic<int32_t> m_OverflowAllocations{0};
    mutable Mutex m_Mutex;
    PointerSet m_LiveOverflow;
    int32_t m_FrameBaselines[4] = {};
    FrameStripe m_FrameStripes[kFrameStripes];
};

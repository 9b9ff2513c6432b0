#pragma once
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/PointerSet.h"
#include "Runtime/Threading/Mutex.h"
#include <atomic>

// A lock-free bump allocator over fixed-size blocks shared by all threads, for memory that
// jobs allocate on one thread and release on another; it lives at most four frames. A block is
// reused once its live allocations drop to 0; what no block can serve goes to TempOverflow.
// Each allocation has a 16-byte header {size; block index, overflow bit, distance, tag, frame}.
// Invariant: a block is reset only while it has no live allocation; the header of a pointer is
// read only after the pointer was found inside a block or among the live overflow allocations.
// Threading: any thread; allocation and release are lock-free, m_Mutex is taken only to change
// the current block or to track overflow allocations; FrameMaintenance on the main thread.
class ThreadsafeLinearAllocator : public BaseAllocator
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
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    void FrameMaintenance(bool cleanup) override;

    int GetBlockCount() const { return m_BlockCount.load(std::memory_order_acquire); }
    int GetCurrentBlock() const { return m_CurrentBlock.load(std::memory_order_acquire); }
    int GetOverflowAllocationCount() const { return m_OverflowAllocations.load(std::memory_order_acquire); }

private:
    // Used bytes in the low 32 bits and live allocations in the high 32 bits, so one atomic
    // addition claims a piece and counts it.
    struct Block
    {
        std::atomic<char*> memory;
        std::atomic<uint64_t> usedAndLive;
    };
    static constexpr uint64_t kOneLive = uint64_t(1) << 32;

    int FindBlock(const void* p) const;
    bool SwitchBlock(int current);
    bool ResetBlock(int index);

    Block* m_Blocks;
    std::atomic<int32_t> m_CurrentBlock{-1};
    std::atomic<int32_t> m_BlockCount{0};
    std::atomic<int32_t> m_OverflowAllocations{0};
    int32_t m_BlockSize;
    int32_t m_MaxBlocks;
    mutable Mutex m_Mutex;
    std::atomic<int32_t> m_FrameSlot{0};
    std::atomic<int32_t> m_FrameCounters[4];
    bool m_LeakWarning;
    PointerSet m_LiveOverflow;
};

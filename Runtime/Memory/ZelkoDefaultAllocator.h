#pragma once
#include <atomic>
#include "Runtime/Memory/AllocationPageTable.h"
#include "Runtime/Memory/AllocatorLock.h"
#include "Runtime/Memory/BaseAllocator.h"

struct LowLevelAllocator;

// General-purpose allocator over the system heap. Each block carries the AllocationHeader
// layout, and every user pointer handed out is recorded in an allocation page table, so
// Contains answers exactly for live user pointers only. The table is split into shards by
// 64 MB address granule (the system heap gives each busy thread an arena of its own granule),
// each with its own lock. The raw blocks come from the thread block cache, so a thread that
// releases and allocates small blocks again mostly stays out of the system heap.
// Invariant: a pointer is recorded in its shard exactly while its block is live.
// The peak is sampled (the sum over the shards) whenever a shard reaches a new high of its own
// and whenever it is read, so no counter is shared by every allocation.
// Threading: any thread; a shard's table and statistics change only under its spin lock (held
// for a few table updates), system calls other than the table's nodes happen outside it.
template<class LLAlloc>
class ZelkoDefaultAllocator final : public BaseAllocator
{
public:
    static constexpr int kShardCount = 16;

    explicit ZelkoDefaultAllocator(const char* name);

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetOverheadSize() const override;
    int GetNumberOfAllocations() const override;

private:
    struct alignas(64) Shard
    {
        // The lock, the statistics and the table's kept path share the first cache lines.
        mutable AllocatorSpinLock mutex;
        int32_t allocations = 0;
        uint64_t reserved = 0;
        std::atomic<uint64_t> allocated{0};
        uint64_t highWater = 0;
        AllocationPageTable table;
    };

    Shard& ShardOf(const void* p) const { return m_Shards[(reinterpret_cast<uintptr_t>(p) >> 26) % kShardCount]; }
    // Records a block with its statistics; on failure frees raw (when given) and yields null.
    void* RecordBlock(void* raw, void* user, size_t size);
    // Forgets a recorded block; false when p is not one.
    bool ForgetBlock(void* user, size_t* size);
    void SamplePeak() const;
    template<class Statistic> size_t SumOverShards(Statistic statistic) const;

    mutable Shard m_Shards[kShardCount];
    mutable std::atomic<uint64_t> m_Peak{0};
};

extern template class ZelkoDefaultAllocator<LowLevelAllocator>;

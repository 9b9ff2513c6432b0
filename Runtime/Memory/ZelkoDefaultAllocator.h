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
// each with its own lock. Each granule takes the next shard in turn the first time it is seen
// (the granule table), so the arenas of up to kShardCount busy threads never meet on one lock
// wherever the system placed them (its arenas lie two granules apart, the main heap anywhere);
// a granule the table has no room for takes the shard of its number. The raw blocks come from
// the thread block cache, so a thread that releases and allocates small blocks again mostly
// stays out of the system heap.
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
    static_assert(kShardCount <= 32, "a granule slot keeps the shard in 5 bits");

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

    // Granule table: slots hold (granule + 1) << 5 | shard, 0 while free; a granule's slot lies
    // within kGranuleProbes of its hash. Slots are filled under m_GranuleLock and never change
    // again, so a granule keeps its shard for the allocator's life.
    static constexpr uint32_t kGranuleSlots = 1024;
    static constexpr uint32_t kGranuleProbes = 8;
    static uint32_t GranuleSlot(uint64_t granule) { return uint32_t((granule * 0x9E3779B97F4A7C15ull) >> 54); }
    // The shard of p's granule; null when the granule was never seen, so that no block of it
    // was ever recorded.
    // Hint measured by bench/MemoryBenchmarks.cpp (DefaultAllocTracked32B_1T).
    __attribute__((always_inline)) Shard* KnownShardOf(const void* p) const
    {
        const uint64_t granule = reinterpret_cast<uintptr_t>(p) >> 26;
        const uint32_t slot = GranuleSlot(granule);
        for (uint32_t probe = 0; probe < kGranuleProbes; ++probe)
        {
            const uint64_t value = m_Granules[(slot + probe) & (kGranuleSlots - 1)].load(std::memory_order_acquire);
            // Hint measured by bench/MemoryBenchmarks.cpp (DefaultAllocTracked32B_1T).
            if ((value >> 5) == granule + 1) [[likely]]
                return &m_Shards[value & 31];
            if (value == 0)
                return nullptr;
        }
        return &m_Shards[granule % kShardCount];
    }
    // The shard a block at p is recorded in, its granule given one when first seen.
    // Hint measured by bench/MemoryBenchmarks.cpp (DefaultAllocTracked32B_1T).
    __attribute__((always_inline)) Shard& ShardOf(const void* p) const
    {
        if (Shard* shard = KnownShardOf(p)) [[likely]]
            return *shard;
        return AssignShard(reinterpret_cast<uintptr_t>(p) >> 26);
    }
    // The granule's shard, giving it the next one when the table has room and it has none yet.
    Shard& AssignShard(uint64_t granule) const;
    // Records a block with its statistics; on failure frees raw (when given) and yields null.
    void* RecordBlock(void* raw, void* user, size_t size);
    // Forgets a recorded block; false when p is not one.
    bool ForgetBlock(void* user, size_t* size);
    void SamplePeak() const;
    template<class Statistic> size_t SumOverShards(Statistic statistic) const;
    // The same with each shard's lock held while it is read, for the counts its lock guards: a
    // statistics call may come from any thread while others allocate and free.
    template<class Statistic> size_t SumOverLockedShards(Statistic statistic) const;

    mutable Shard m_Shards[kShardCount];
    mutable std::atomic<uint64_t> m_Granules[kGranuleSlots] = {};
    mutable AllocatorSpinLock m_GranuleLock;
    mutable uint32_t m_NextShard = 0;
    mutable std::atomic<uint64_t> m_Peak{0};
};

extern template class ZelkoDefaultAllocator<LowLevelAllocator>;

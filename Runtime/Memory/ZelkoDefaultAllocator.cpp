/*
 * Wraps each block from the thread block cache in a header and keeps its user pointer in the table
 * of one of several shards, chosen by address. Allocation obtains the block first and records it
 * last; release forgets the record first and hands the block back last, so an address is never
 * recorded twice while it changes owner. Reallocation forgets, resizes, then records again. The
 * shard lock covers the table and its counters, while warnings and peak sampling wait until it is
 * released. Totals are summed over the shards on demand.
 */
#include "Runtime/Memory/ZelkoDefaultAllocator.h"
#include "Runtime/Memory/AllocationHeader.h"
#include "Runtime/Memory/AllocatorLock.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/ThreadBlockCache.h"
#include "Runtime/Logging/LogAssert.h"
#include <cstdio>
#include <cstring>

namespace
{
// A header word plus its worst padding (alignment 16 on a system block aligned to 8).
constexpr size_t kBlockOverhead = 23;

// Posted after the shard's lock is released: posting may allocate, and so come back here.
// Hint measured by bench/MemoryBenchmarks.cpp (DefaultAllocTracked32B_1T).
__attribute__((noinline, cold)) void PostRegionWarning()
{
    DebugStringToFile("Using memoryadresses from more that 16GB of memory", __FILE__, __LINE__, kError);
}

// Hint measured by bench/MemoryBenchmarks.cpp (DefaultAllocTracked32B_1T).
__attribute__((noinline, cold)) void ReportUntrackedBlock(const void* p)
{
    // A stack buffer keeps the formatting itself off the heap; snprintf cuts the text at 159
    // characters.
    char text[160];
    snprintf(text, sizeof(text), "The allocation table could not record the reallocated block at %p; it stays valid but will not be released.", p);
    DebugStringToFile(text, __FILE__, __LINE__, kError);
}
}

template<class LLAlloc>
ZelkoDefaultAllocator<LLAlloc>::ZelkoDefaultAllocator(const char* name)
    : BaseAllocator(name)
{
}

// Hint measured by bench/MemoryBenchmarks.cpp (DefaultAllocTracked32B_1T).
template<class LLAlloc>
__attribute__((noinline)) typename ZelkoDefaultAllocator<LLAlloc>::Shard& ZelkoDefaultAllocator<LLAlloc>::AssignShard(uint64_t granule) const
{
    // Callers come here after a lookup without the lock, so another thread may have entered the
    // granule meanwhile. The probe therefore compares each slot again before it claims a free one;
    // otherwise one granule could end up with two shards.
    AllocatorSpinLock::Scope lock(m_GranuleLock);
    const uint32_t slot = GranuleSlot(granule);
    for (uint32_t probe = 0; probe < kGranuleProbes; ++probe)
    {
        std::atomic<uint64_t>& entry = m_Granules[(slot + probe) & (kGranuleSlots - 1)];
        const uint64_t value = entry.load(std::memory_order_relaxed);
        if ((value >> 5) == granule + 1)
            return m_Shards[value & 31];
        if (value == 0)
        {
            const uint32_t shard = m_NextShard;
            m_NextShard = (m_NextShard + 1) % kShardCount;
            // Storing granule + 1 keeps a used slot nonzero even for granule 0 with shard 0.
            // Granule 5 with shard 3 gives (6 << 5) | 3 = 195, read back as 195 >> 5 = 6 and 195 &
            // 31 = 3. The release store pairs with the acquire load in KnownShardOf.
            entry.store(((granule + 1) << 5) | shard, std::memory_order_release);
            return m_Shards[shard];
        }
    }
    // Every slot near its hash is taken, for good: the granule keeps the shard of its number.
    return m_Shards[granule % kShardCount];
}

template<class LLAlloc>
void ZelkoDefaultAllocator<LLAlloc>::SamplePeak() const
{
    const uint64_t now = GetAllocatedMemorySize();
    uint64_t peak = m_Peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop also ends when another thread stored a higher
    // value: with now 120 and peak 100, a concurrent 130 stops it and stays.
    while (now > peak && !m_Peak.compare_exchange_weak(peak, now, std::memory_order_relaxed))
    {
    }
}

// Hint measured by bench/MemoryBenchmarks.cpp (DefaultAllocTracked32B_1T).
template<class LLAlloc>
inline __attribute__((always_inline)) void* ZelkoDefaultAllocator<LLAlloc>::RecordBlock(void* raw, void* user, size_t size)
{
    // The shard follows from the user pointer, not from raw: a release knows only the user
    // pointer, and the header may push it across a granule boundary.
    Shard& shard = ShardOf(user);
    bool recorded;
    bool newHigh = false;
    bool warn;
    {
        AllocatorSpinLock::Scope lock(shard.mutex);
        recorded = shard.table.Record(user);
        warn = shard.table.TakeRegionWarning();
        if (recorded)
        {
            ++shard.allocations;
            shard.reserved += size + kBlockOverhead;
            // A plain load and store are enough because writers hold the shard lock; the field is
            // atomic for the readers that sum it without the lock.
            const uint64_t allocated = shard.allocated.load(std::memory_order_relaxed) + size;
            shard.allocated.store(allocated, std::memory_order_relaxed);
            // With highWater 100, growing from 90 to 122 triggers a sample, while a later climb
            // from 90 to 98 does not, which keeps the sum over all shards off most allocations.
            newHigh = allocated > shard.highWater;
            if (newHigh)
                shard.highWater = allocated;
        }
    }
    if (__builtin_expect(warn, 0))
        PostRegionWarning();
    if (!recorded)
    {
        LLAlloc::Free(raw);
        return nullptr;
    }
    if (newHigh)
        SamplePeak();
    return user;
}

// Hint measured by bench/MemoryBenchmarks.cpp (DefaultAllocTracked32B_1T).
template<class LLAlloc>
inline __attribute__((always_inline)) bool ZelkoDefaultAllocator<LLAlloc>::ForgetBlock(void* user, size_t* size)
{
    // An unseen granule answers false without taking a lock.
    Shard* known = KnownShardOf(user);
    if (known == nullptr)
        return false;
    Shard& shard = *known;
    bool forgotten;
    bool warn;
    {
        AllocatorSpinLock::Scope lock(shard.mutex);
        // Lookup and removal happen under one lock, so when two threads release the same pointer
        // only one gets true. The header is read only after this succeeds, and size stays
        // unwritten otherwise.
        forgotten = shard.table.Forget(user);
        warn = shard.table.TakeRegionWarning();
        if (forgotten)
        {
            *size = AllocationHeader::GetSize(user);
            --shard.allocations;
            shard.reserved -= *size + kBlockOverhead;
            shard.allocated.store(shard.allocated.load(std::memory_order_relaxed) - *size, std::memory_order_relaxed);
        }
    }
    if (__builtin_expect(warn, 0))
        PostRegionWarning();
    return forgotten;
}

template<class LLAlloc>
void* ZelkoDefaultAllocator<LLAlloc>::Allocate(size_t size, int align)
{
    void* raw = ThreadBlockCache::Allocate(AllocationHeader::RawSize(size, align));
    if (raw == nullptr)
        return nullptr;
    return RecordBlock(raw, AllocationHeader::Write(raw, size, align), size);
}

template<class LLAlloc>
bool ZelkoDefaultAllocator<LLAlloc>::TryDeallocate(void* p)
{
    size_t size;
    // The record must go before the block returns to the cache. In the other order the address
    // could be handed out and recorded again while its old record still stood.
    if (p == nullptr || !ForgetBlock(p, &size))
        return false;
    // Whatever the alignment was, the block was asked with at least size + 16 + 7 bytes.
    ThreadBlockCache::Free(AllocationHeader::GetRaw(p), AllocationHeader::RawSize(size, 16));
    return true;
}

template<class LLAlloc>
void ZelkoDefaultAllocator<LLAlloc>::Deallocate(void* p)
{
    // The result is dropped, so null or an unrecorded pointer changes nothing.
    TryDeallocate(p);
}

template<class LLAlloc>
void* ZelkoDefaultAllocator<LLAlloc>::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    size_t oldSize;
    // Forgotten before the resize, since the old address may be reused as soon as the block moves.
    // Until it is recorded again, Contains answers false for it.
    if (!ForgetBlock(p, &oldSize))
        return nullptr;
    // Read now, because the old header may be gone after the resize.
    const size_t oldPadding = AllocationHeader::GetPadding(p);
    void* oldRaw = static_cast<char*>(p) - 8 - oldPadding;
    void* raw = ThreadBlockCache::Reallocate(oldRaw, AllocationHeader::RawSize(size, align));
    if (raw == nullptr)
    {
        // The old block is still valid: it is recorded again so it can be released later.
        if (RecordBlock(nullptr, p, oldSize) == nullptr)
            ReportUntrackedBlock(p);
        return nullptr;
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
    // For base 0x2000 and alignment 16, 0x2008 rounds up to 0x2010, so the padding is 8; for base
    // 0x2008 it is 0.
    const size_t newPadding = AlignPointerValue(base + 8, align) - 8 - base;
    // The resize keeps bytes at their offset from raw, so data sits at the old padding. Going from
    // padding 0 to 8 shifts it from raw + 8 to raw + 16; the ranges may overlap, hence memmove.
    // When shrinking, only the new size is kept.
    if (newPadding != oldPadding)
        std::memmove(static_cast<char*>(raw) + 8 + newPadding, static_cast<char*>(raw) + 8 + oldPadding, oldSize < size ? oldSize : size);
    // Written after the move, since the bytes before the new user pointer may have held old data
    // until then.
    void* user = AllocationHeader::Write(raw, size, align);
    // The old address may be gone already, so the moved block is handed out even when the
    // table cannot take it: it then stays with the caller, is reported and is never released.
    if (RecordBlock(nullptr, user, size) == nullptr)
        ReportUntrackedBlock(user);
    return user;
}

template<class LLAlloc>
bool ZelkoDefaultAllocator<LLAlloc>::Contains(const void* p) const
{
    Shard* known = KnownShardOf(p);
    if (known == nullptr)
        return false;
    Shard& shard = *known;
    bool recorded;
    bool warn;
    {
        AllocatorSpinLock::Scope lock(shard.mutex);
        recorded = shard.table.IsRecorded(p);
        warn = shard.table.TakeRegionWarning();
    }
    if (__builtin_expect(warn, 0))
        PostRegionWarning();
    return recorded;
}

template<class LLAlloc>
size_t ZelkoDefaultAllocator<LLAlloc>::GetPtrSize(const void* p) const
{
    // Reads the header without asking the table, so p must be a live pointer of this allocator.
    return AllocationHeader::GetSize(p);
}

template<class LLAlloc>
template<class Statistic>
size_t ZelkoDefaultAllocator<LLAlloc>::SumOverShards(Statistic statistic) const
{
    // Shards are read one after another, so while other threads work the sum need not match any
    // single moment.
    size_t total = 0;
    for (const Shard& shard : m_Shards)
        total += statistic(shard);
    return total;
}

template<class LLAlloc>
template<class Statistic>
size_t ZelkoDefaultAllocator<LLAlloc>::SumOverLockedShards(Statistic statistic) const
{
    return SumOverShards([&statistic](const Shard& shard) {
        // Locked one shard at a time, so no two shard locks are held together here.
        AllocatorSpinLock::Scope lock(shard.mutex);
        return statistic(shard);
    });
}

template<class LLAlloc>
size_t ZelkoDefaultAllocator<LLAlloc>::GetAllocatedMemorySize() const
{
    return SumOverShards([](const Shard& shard) { return static_cast<size_t>(shard.allocated.load(std::memory_order_relaxed)); });
}

template<class LLAlloc>
size_t ZelkoDefaultAllocator<LLAlloc>::GetPeakAllocatedMemorySize() const
{
    // Sampling first makes the answer at least the total just summed.
    SamplePeak();
    return m_Peak.load(std::memory_order_relaxed);
}

template<class LLAlloc>
size_t ZelkoDefaultAllocator<LLAlloc>::GetReservedMemorySize() const
{
    return SumOverLockedShards([](const Shard& shard) { return static_cast<size_t>(shard.reserved); });
}

template<class LLAlloc>
size_t ZelkoDefaultAllocator<LLAlloc>::GetOverheadSize() const
{
    // Ten live blocks count 10 * 23 = 230 bytes, plus what the table itself reports.
    return SumOverLockedShards([](const Shard& shard) { return static_cast<size_t>(shard.allocations) * kBlockOverhead + shard.table.GetOverhead(); });
}

template<class LLAlloc>
int ZelkoDefaultAllocator<LLAlloc>::GetNumberOfAllocations() const
{
    return static_cast<int>(SumOverLockedShards([](const Shard& shard) { return static_cast<size_t>(shard.allocations); }));
}

// The member bodies are visible only here and the header declares this instantiation extern, so
// another low-level allocator type needs its own line here.
template class ZelkoDefaultAllocator<LowLevelAllocator>;

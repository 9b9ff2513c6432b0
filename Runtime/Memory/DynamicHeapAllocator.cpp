/*
 * Serves requests from TLSF heaps laid over pools taken from LLAlloc, and hands what the pools
 * cannot serve to LLAlloc as separate large blocks with an AllocationHeader. The pools sit in two
 * lists chosen by rounded size, and a pool that serves a request moves to the front of its list.
 * Releasing and reallocating start from a bare pointer, so they find its owner by searching both
 * pool lists and then the large blocks. A pool's allocationCount decides when its memory goes
 * back.
 */
#include "Runtime/Memory/DynamicHeapAllocator.h"
#include "Runtime/Memory/AllocationHeader.h"
#include "Runtime/Memory/AllocatorLock.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/TLSFHeap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threading/Thread.h"
#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
inline int FloorLog2(size_t value) { return 63 - __builtin_clzll(value); }

void SleepSeconds(double seconds)
{
    timespec t;
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
    // A signal can end the sleep early; nanosleep then leaves the remaining time in t, and the
    // loop sleeps for that.
    while (nanosleep(&t, &t) != 0)
    {
    }
}
}

template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking, const char* name)
    : BaseAllocator(name)
    , m_SplitSize(splitSize)
    , m_UseLocking(useLocking)
    , m_PoolSize(poolSize)
{
}

template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    AllocatorSpinLock::Scope lock(m_Mutex);
    for (PoolElement*& head : m_Pools)
    {
        while (head != nullptr)
        {
            PoolElement* pool = head;
            // The head moves on first, because next is stored in the element about to be freed.
            head = pool->next;
            LLAlloc::Free(pool->memory);
            LLAlloc::Free(pool);
        }
    }
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Lock() const
{
    // Without m_UseLocking nothing is locked here, so the owner must keep changes to one thread at
    // a time.
    if (m_UseLocking)
        m_Mutex.Lock();
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::PushFront(int list, PoolElement* pool)
{
    pool->prev = nullptr;
    pool->next = m_Pools[list];
    if (pool->next != nullptr)
        pool->next->prev = pool;
    m_Pools[list] = pool;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Unlink(int list, PoolElement* pool)
{
    // A null prev is taken to mean that the pool heads the list, so a pool in no list must not be
    // passed here: it would empty the list.
    if (pool->prev != nullptr)
        pool->prev->next = pool->next;
    else
        m_Pools[list] = pool->next;
    if (pool->next != nullptr)
        pool->next->prev = pool->prev;
    pool->next = pool->prev = nullptr;
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::FindPool(const void* p, int* list) const
{
    for (int i = 0; i < 2; ++i)
    {
        for (PoolElement* pool = m_Pools[i]; pool != nullptr; pool = pool->next)
        {
            if (pool->Contains(p))
            {
                if (list != nullptr)
                    *list = i;
                return pool;
            }
        }
    }
    return nullptr;
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::LargeAllocation* DynamicHeapAllocator<LLAlloc>::FindLarge(const void* p) const
{
    // Matches the exact user pointer, so an address inside a large block is not found.
    for (LargeAllocation* large = m_LargeAllocations; large != nullptr; large = large->next)
        if (large->user == p)
            return large;
    return nullptr;
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::CreatePool(size_t request)
{
    size_t size = m_PoolSize;
    void* memory = nullptr;
    // Halves the pool size until LLAlloc can supply it, but stays above twice the request. For a
    // pool size of 16 MB and a request of 3 MB it tries 16 and 8 MB, then gives up, since 4 is not
    // above 6.
    while (size > 2 * request)
    {
        memory = LLAlloc::Malloc(size);
        if (memory != nullptr)
            break;
        size /= 2;
    }
    if (memory == nullptr)
        return nullptr;
    PoolElement* pool = static_cast<PoolElement*>(LLAlloc::Malloc(sizeof(PoolElement)));
    TLSFHeap* heap = pool != nullptr ? tlsf_create(memory, size) : nullptr;
    if (heap == nullptr)
    {
        LLAlloc::Free(pool);
        LLAlloc::Free(memory);
        return nullptr;
    }
    m_TotalReservedMemory += size;
    pool->next = pool->prev = nullptr;
    pool->tlsf = heap;
    pool->memory = memory;
    // The size is kept in 32 bits and later subtracted from the reserved total, so pools must be
    // smaller than 4 GB for that total to balance.
    pool->size = static_cast<uint32_t>(size);
    pool->allocationCount = 0;
    return pool;
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateLarge(size_t size, int align)
{
    const size_t rawSize = AllocationHeader::RawSize(size, align);
    void* raw = LLAlloc::Malloc(rawSize);
    // Tries again after waits of 0.05, 0.10, 0.15 and 0.20 seconds, half a second in all, before
    // it reports failure.
    for (int probe = 1; raw == nullptr && probe <= 4; ++probe)
    {
        printf("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n", probe, static_cast<unsigned long long>(size));
        SleepSeconds(probe * 0.05);
        raw = LLAlloc::Malloc(rawSize);
    }
    // The record is an allocation of its own, so it can fail after the block was obtained; both
    // failures share the path below.
    LargeAllocation* record = raw != nullptr ? static_cast<LargeAllocation*>(LLAlloc::Malloc(sizeof(LargeAllocation))) : nullptr;
    if (record == nullptr)
    {
        LLAlloc::Free(raw);
        printf("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n", static_cast<unsigned long long>(size));
        return nullptr;
    }
    record->raw = raw;
    record->user = AllocationHeader::Write(raw, size, align);
    record->rawSize = rawSize;
    record->size = size;
    record->next = m_LargeAllocations;
    m_LargeAllocations = record;
    // Reserved memory grows by the requested size, and the header and padding count as overhead;
    // TryDeallocate subtracts the same two amounts.
    m_TotalReservedMemory += size;
    RegisterAllocationData(size, rawSize - size);
    return record->user;
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, int align)
{
    Lock();
    size_t rounded = AlignSize(size, align);
    if (rounded > 32)
    {
        // The step is 1/32 of the power of two at or below the size, so rounding adds less than
        // 1/32. A request of 5000 with align 16 becomes 5008, its step is 4096 / 32 = 128, and the
        // result is 5120.
        const size_t sizeClass = size_t(1) << (FloorLog2(rounded) - 5);
        // Rounding up adds at most sizeClass - 1, so this test keeps the sum from wrapping.
        if (rounded > SIZE_MAX - sizeClass)
        {
            DebugStringToFile("Size overflow in allocator.", __FILE__, __LINE__, kError | kFatal);
            Unlock();
            return nullptr;
        }
        rounded = AlignSize(rounded, sizeClass);
    }
    // The rounded size picks the list, while the limits below compare the requested size.
    const int list = rounded < m_SplitSize ? 0 : 1;
    void* p = nullptr;
    PoolElement* served = nullptr;
    // The front pool gets the first try, for any size below a whole pool. Only requests below a
    // quarter of a pool go on to search the others or create one: with 16 MB pools, 5 MB tries the
    // front pool and then becomes a large block.
    if (size < m_PoolSize && m_Pools[list] != nullptr)
    {
        p = tlsf_memalign(m_Pools[list]->tlsf, align, rounded);
        if (p != nullptr)
            served = m_Pools[list];
    }
    if (p == nullptr && size < m_PoolSize / 4)
    {
        for (PoolElement* pool = m_Pools[list]; pool != nullptr && p == nullptr; pool = pool->next)
        {
            p = tlsf_memalign(pool->tlsf, align, rounded);
            if (p != nullptr)
                served = pool;
        }
        if (p == nullptr && m_PoolSize > 2 * size)
        {
            served = CreatePool(size);
            if (served != nullptr)
                p = tlsf_memalign(served->tlsf, align, rounded);
            if (served != nullptr && p == nullptr)
            {
                // The pool is too small for this request after all: give it back at once.
                m_TotalReservedMemory -= served->size;
                LLAlloc::Free(served->memory);
                LLAlloc::Free(served);
                served = nullptr;
            }
        }
        if (served != nullptr && served != m_Pools[list])
        {
            // A new pool has null links and is not the head, so it skips Unlink, which would
            // mistake it for the head and lose the list.
            if (served->next != nullptr || served->prev != nullptr || m_Pools[list] == served)
                Unlink(list, served);
            PushFront(list, served);
        }
    }
    if (p != nullptr)
    {
        ++served->allocationCount;
        // Counts the size of the TLSF block, not the request; TryDeallocate reads the same value
        // back, so the totals balance.
        RegisterAllocationData(tlsf_block_size(p), 0);
    }
    else
    {
        p = AllocateLarge(size, align);
    }
    Unlock();
    return p;
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    Lock();
    int list = 0;
    if (PoolElement* pool = FindPool(p, &list))
    {
        // The size must be read before tlsf_free, after which the block no longer belongs to the
        // caller.
        RegisterDeallocationData(tlsf_block_size(p), 0);
        tlsf_free(pool->tlsf, p);
        // An emptied pool is given back at once, even if it is the last in its list, so the next
        // small request may have to create one.
        if (--pool->allocationCount == 0)
        {
            Unlink(list, pool);
            m_TotalReservedMemory -= pool->size;
            LLAlloc::Free(pool->memory);
            LLAlloc::Free(pool);
        }
        Unlock();
        return true;
    }
    // link points at the pointer that leads to the record, so the first record is unlinked in the
    // same way as a later one.
    LargeAllocation** link = &m_LargeAllocations;
    while (*link != nullptr && (*link)->user != p)
        link = &(*link)->next;
    LargeAllocation* large = *link;
    if (large == nullptr)
    {
        Unlock();
        return false;
    }
    *link = large->next;
    m_TotalReservedMemory -= large->size;
    RegisterDeallocationData(large->size, large->rawSize - large->size);
    LLAlloc::Free(large->raw);
    LLAlloc::Free(large);
    Unlock();
    return true;
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    // Size 0 releases the block and returns null; a null from the failure paths below leaves the
    // old block as it was.
    if (size == 0)
    {
        TryDeallocate(p);
        return nullptr;
    }
    Lock();
    size_t oldSize = 0;
    if (PoolElement* pool = FindPool(p, nullptr))
    {
        // Read before the call, since p may no longer be valid once the block has moved.
        oldSize = tlsf_block_size(p);
        void* moved = tlsf_realloc(pool->tlsf, p, align, AlignSize(size, align));
        if (moved != nullptr)
        {
            // The block count stays the same because one block replaces another; only the byte
            // total and the peak are adjusted.
            m_TotalRequestedBytes += tlsf_block_size(moved);
            UpdatePeak();
            m_TotalRequestedBytes -= oldSize;
            Unlock();
            return moved;
        }
    }
    else if (FindLarge(p) != nullptr)
    {
        oldSize = AllocationHeader::GetSize(p);
    }
    else
    {
        Unlock();
        return nullptr;
    }
    // Reached when the block's own pool cannot hold the new size, and for every large block, which
    // is always moved. The lock is still held, and Allocate and TryDeallocate take it again.
    void* fresh = Allocate(size, align);
    if (fresh != nullptr)
    {
        // Copies the smaller of the two sizes: growing must not read past the old block, shrinking
        // must not write past the new one.
        std::memcpy(fresh, p, oldSize < size ? oldSize : size);
        TryDeallocate(p);
    }
    Unlock();
    return fresh;
}

// Queries lock with use locking on, and always off the main thread.
template<class LLAlloc>
class DynamicHeapAllocator<LLAlloc>::QueryLock
{
public:
    // The choice is made once and kept as a pointer, so the destructor unlocks exactly when the
    // constructor locked.
    explicit QueryLock(const DynamicHeapAllocator& a) : m_Mutex(a.m_UseLocking || !IsMainThread() ? &a.m_Mutex : nullptr)
    {
        if (m_Mutex != nullptr)
            m_Mutex->Lock();
    }
    ~QueryLock()
    {
        if (m_Mutex != nullptr)
            m_Mutex->Unlock();
    }
private:
    AllocatorSpinLock* m_Mutex;
};

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Contains(const void* p) const
{
    QueryLock lock(*this);
    return FindPool(p, nullptr) != nullptr || FindLarge(p) != nullptr;
}

template<class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetPtrSize(const void* p) const
{
    QueryLock lock(*this);
    // Blocks in pools take their size from TLSF, which may be more than was requested; large
    // blocks take it from their header.
    return FindPool(p, nullptr) != nullptr ? tlsf_block_size(p) : AllocationHeader::GetSize(p);
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity()
{
    // Locks whatever m_UseLocking says, as the pool lists must not change during the walk.
    AllocatorSpinLock::Scope lock(m_Mutex);
    for (PoolElement* head : m_Pools)
    {
        for (PoolElement* pool = head; pool != nullptr; pool = pool->next)
        {
            tlsf_check(pool->tlsf);
            tlsf_walk_pool(pool->tlsf, nullptr, nullptr);
        }
    }
    return true;
}

template<class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetPoolCount() const
{
    AllocatorSpinLock::Scope lock(m_Mutex);
    int count = 0;
    // Counts list 1, the pools for rounded sizes of at least m_SplitSize; list 0 is left out.
    for (PoolElement* pool = m_Pools[1]; pool != nullptr; pool = pool->next)
        ++count;
    return count;
}

template<class LLAlloc>
const void* DynamicHeapAllocator<LLAlloc>::GetPoolMemory(int index) const
{
    AllocatorSpinLock::Scope lock(m_Mutex);
    PoolElement* pool = m_Pools[1];
    // Index 0 is the front pool and an index past the end gives null. Allocate moves pools to the
    // front, so an index may name another pool after the next allocation.
    for (; pool != nullptr && index > 0; --index)
        pool = pool->next;
    return pool != nullptr ? pool->memory : nullptr;
}

// The member definitions are in this source file, so another low-level allocator needs its own
// instantiation here before other files can link against it.
template class DynamicHeapAllocator<LowLevelAllocator>;

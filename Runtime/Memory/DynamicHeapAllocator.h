#pragma once
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/AllocatorLock.h"

struct LowLevelAllocator;
struct TLSFHeap;

// Serves requests from pools of system memory, each a TLSF heap, and requests of a quarter of
// the pool size or more directly from the system (the large list). A pool is created on demand,
// moves to the front of its list when it serves a request, and goes back to the system as soon
// as its last block is released.
// Invariant: every pool in the lists has at least one live block, except while it serves the
// request that created it; a pointer is owned when it lies in a pool or is the exact user
// pointer of a large record. Threading: any thread; with use locking every operation runs
// under the recursive m_Mutex, a spin lock since it is held for a few heap updates.
template<class LLAlloc>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override { TryDeallocate(p); }
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    bool CheckIntegrity() override;

    // Pools of list B (the only list when the split size is 0), front first; for inspection.
    int GetPoolCount() const;
    const void* GetPoolMemory(int index) const;

private:
    struct PoolElement
    {
        PoolElement* next;
        PoolElement* prev;
        TLSFHeap* tlsf;
        void* memory;
        uint32_t size;
        int32_t allocationCount;

        bool Contains(const void* p) const
        {
            const char* c = static_cast<const char*>(p);
            const char* m = static_cast<const char*>(memory);
            return c >= m && c < m + size;
        }
    };
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* raw;
        void* user;
        size_t rawSize;
        size_t size;
    };

    class QueryLock;
    void Lock() const;
    void Unlock() const { if (m_UseLocking) m_Mutex.Unlock(); }
    void PushFront(int list, PoolElement* pool);
    void Unlink(int list, PoolElement* pool);
    PoolElement* FindPool(const void* p, int* list) const;
    LargeAllocation* FindLarge(const void* p) const;
    PoolElement* CreatePool(size_t request);
    void* AllocateLarge(size_t size, int align);

    uint64_t m_SplitSize;
    PoolElement* m_Pools[2] = {nullptr, nullptr};
    mutable AllocatorSpinLock m_Mutex;
    bool m_UseLocking;
    uint64_t m_PoolSize;
    LargeAllocation* m_LargeAllocations = nullptr;
};

extern template class DynamicHeapAllocator<LowLevelAllocator>;

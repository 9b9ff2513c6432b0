#pragma once
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/StackAllocator.h"

// The one allocator the memory manager holds for TempAlloc: it forwards every call to the
// calling thread's own allocator, bound by ThreadInitialize and destroyed by ThreadCleanup.
// Invariant: a thread's allocator is listed in at most one of the 128 slots. Threading: any
// thread; the slot table changes only under a process-wide mutex, statistics read it without.
template<class UnderlyingAllocator>
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreadSlots = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    bool IsAvailable() const override { return GetCurrentAllocator() != nullptr; }
    bool CheckIntegrity() override { return true; }
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetOverheadSize() const override;
    void ThreadInitialize(BaseAllocator* allocator) override;
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    // The calling thread's allocator, or null when the thread has none.
    static UnderlyingAllocator* GetCurrentAllocator() { return s_ThreadAllocator; }
    // The calling thread's allocation and release without a virtual call; null or false when
    // the thread has no allocator of its own.
    static void* AllocateOnCurrentThread(size_t size, size_t align)
    {
        UnderlyingAllocator* a = s_ThreadAllocator;
        if (a == nullptr)
            return nullptr;
        if (void* p = a->TryAllocateInBlock(size, align))
            return p;
        return a->UnderlyingAllocator::Allocate(size, static_cast<int>(align));
    }
    static bool DeallocateOnCurrentThread(void* p)
    {
        UnderlyingAllocator* a = s_ThreadAllocator;
        if (a == nullptr)
            return false;
        if (!a->TryReleaseTop(p))
            a->UnderlyingAllocator::TryDeallocate(p);
        return true;
    }

private:
    static constinit thread_local UnderlyingAllocator* s_ThreadAllocator;

    size_t SumOverSlots(size_t (UnderlyingAllocator::*statistic)() const) const;

    UnderlyingAllocator* m_ThreadSlots[kMaxThreadSlots];
};

extern template class TLSAllocator<StackAllocator>;

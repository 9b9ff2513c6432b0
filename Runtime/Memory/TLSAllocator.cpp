#include "Runtime/Memory/TLSAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threading/Mutex.h"
#include <atomic>
#include <new>

namespace
{
std::atomic<int> s_InstanceCount{0};
// Whether the calling thread's allocator went into a slot: a listed allocator that is no longer
// in its slot was taken (and freed) by the allocator's destruction.
constinit thread_local bool s_ThreadListed = false;

// Never destroyed: a thread nobody joins (one whose join of itself failed) may end, and clean up
// its allocator under this lock, while the process already runs its static destructors.
Mutex& SlotMutex()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* const mutex = new (storage) Mutex();
    return *mutex;
}
}

template<class U>
constinit thread_local U* TLSAllocator<U>::s_ThreadAllocator = nullptr;

template<class U>
TLSAllocator<U>::TLSAllocator(const char* name)
    : BaseAllocator(name)
{
    if (s_InstanceCount.fetch_add(1) != 0)
        DebugStringToFile("Only one instance of the TLS allocator is allowed because of TLS implementation", __FILE__, __LINE__, kError);
    for (U*& slot : m_ThreadSlots)
        slot = nullptr;
}

template<class U>
TLSAllocator<U>::~TLSAllocator()
{
    {
        MutexLock lock(SlotMutex());
        for (U*& slot : m_ThreadSlots)
        {
            if (slot == nullptr)
                continue;
            if (slot == s_ThreadAllocator)
            {
                s_ThreadAllocator = nullptr;
                s_ThreadListed = false;
            }
            ZELKO_DELETE(slot, kMemManager);
            slot = nullptr;
        }
    }
    s_InstanceCount.fetch_sub(1);
}

template<class U>
void* TLSAllocator<U>::Allocate(size_t size, int align)
{
    U* a = s_ThreadAllocator;
    return a != nullptr ? a->Allocate(size, align) : nullptr;
}

template<class U>
void* TLSAllocator<U>::Reallocate(void* p, size_t size, int align)
{
    U* a = s_ThreadAllocator;
    return a != nullptr ? a->Reallocate(p, size, align) : nullptr;
}

template<class U>
void TLSAllocator<U>::Deallocate(void* p)
{
    if (U* a = s_ThreadAllocator)
        a->Deallocate(p);
}

template<class U>
bool TLSAllocator<U>::TryDeallocate(void* p)
{
    U* a = s_ThreadAllocator;
    if (a == nullptr)
        return false;
    a->TryDeallocate(p);
    return true;
}

template<class U>
bool TLSAllocator<U>::Contains(const void* p) const
{
    U* a = s_ThreadAllocator;
    return a != nullptr && a->Contains(p);
}

template<class U>
size_t TLSAllocator<U>::GetPtrSize(const void* p) const
{
    U* a = s_ThreadAllocator;
    return a != nullptr ? a->GetPtrSize(p) : 0;
}

template<class U>
size_t TLSAllocator<U>::SumOverSlots(size_t (U::*statistic)() const) const
{
    size_t total = 0;
    for (U* slot : m_ThreadSlots)
        if (slot != nullptr)
            total += (slot->*statistic)();
    return total;
}

template<class U>
size_t TLSAllocator<U>::GetAllocatedMemorySize() const { return SumOverSlots(&U::GetAllocatedMemorySize); }
template<class U>
size_t TLSAllocator<U>::GetReservedMemorySize() const { return SumOverSlots(&U::GetReservedMemorySize); }
template<class U>
size_t TLSAllocator<U>::GetOverheadSize() const { return SumOverSlots(&U::GetOverheadSize); }

template<class U>
void TLSAllocator<U>::ThreadInitialize(BaseAllocator* allocator)
{
    U* a = static_cast<U*>(allocator);
    s_ThreadAllocator = a;
    MutexLock lock(SlotMutex());
    for (U*& slot : m_ThreadSlots)
    {
        if (slot == nullptr)
        {
            slot = a;
            s_ThreadListed = true;
            break;
        }
    }
}

template<class U>
void TLSAllocator<U>::ThreadCleanup()
{
    U* a = s_ThreadAllocator;
    if (a == nullptr)
        return;
    s_ThreadAllocator = nullptr;
    // Whoever takes the allocator out of its slot frees it: this thread, or the allocator's
    // destruction when it came first (an allocator no slot had room for is the thread's alone).
    bool owned = !s_ThreadListed;
    s_ThreadListed = false;
    {
        MutexLock lock(SlotMutex());
        for (U*& slot : m_ThreadSlots)
            if (slot == a)
            {
                slot = nullptr;
                owned = true;
            }
    }
    if (owned)
        ZELKO_DELETE(a, kMemManager);
}

template<class U>
void TLSAllocator<U>::FrameMaintenance(bool cleanup)
{
    if (U* a = s_ThreadAllocator)
        a->FrameMaintenance(cleanup);
}

template class TLSAllocator<StackAllocator>;

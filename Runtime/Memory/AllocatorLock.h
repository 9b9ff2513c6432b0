#pragma once
#include <atomic>
#include <cstdint>
#include <sched.h>
#include "Runtime/Threading/ProcessorPause.h"

// The lock of the allocators on the hot allocation paths. Their critical sections are a few
// table updates, so taking the lock is one compare-and-swap and releasing it one store; a
// waiter backs off exponentially and then yields the processor. The owning thread may
// lock it again (the heap's reallocation allocates and releases under its own lock).
// Invariant: owner is 0 exactly when depth is 0. Threading: any thread; unlocked by the owner.
class AllocatorSpinLock
{
public:
    void Lock()
    {
        const uintptr_t self = CurrentThreadTag();
        uintptr_t expected = 0;
        if (m_Owner.compare_exchange_strong(expected, self, std::memory_order_acquire, std::memory_order_relaxed))
        {
            m_Depth = 1;
            return;
        }
        if (expected == self)
        {
            ++m_Depth;
            return;
        }
        LockContended(self);
    }

    void Unlock()
    {
        if (--m_Depth == 0)
            m_Owner.store(0, std::memory_order_release);
    }

    class Scope
    {
    public:
        explicit Scope(AllocatorSpinLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
        ~Scope() { m_Lock.Unlock(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    private:
        AllocatorSpinLock& m_Lock;
    };

private:
    // Waits with exponential backoff: a waiter reads the lock word only now and then, so the
    // owner keeps the word and the data it guards in its own cache and runs its next critical
    // sections at full speed instead of handing the line round on every release. Past the
    // longest backoff the waiter yields, so a preempted owner gets the processor back.
    // Hint measured by bench/MemoryBenchmarks.cpp (DefaultAllocTracked32B_4T).
    __attribute__((noinline)) void LockContended(uintptr_t self)
    {
        int backoff = 1;
        for (;;)
        {
            for (int i = 0; i < backoff; ++i)
                ProcessorPause();
            uintptr_t expected = 0;
            if (m_Owner.load(std::memory_order_relaxed) == 0
                && m_Owner.compare_exchange_weak(expected, self, std::memory_order_acquire, std::memory_order_relaxed))
                break;
            if (backoff < kMaxBackoff)
                backoff *= 2;
            else
                sched_yield();
        }
        m_Depth = 1;
    }

    static constexpr int kMaxBackoff = 1024;

    // A per-thread address, distinct for every live thread and never 0.
    static uintptr_t CurrentThreadTag()
    {
        static thread_local char tag;
        return reinterpret_cast<uintptr_t>(&tag);
    }

    std::atomic<uintptr_t> m_Owner{0};
    int32_t m_Depth = 0;
};

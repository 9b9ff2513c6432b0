#pragma once
#include <atomic>
#include <cstdint>
#include <sched.h>

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The lock of the allocators on the hot allocation paths. Their critical sections are a few
// table updates, so taking the lock is one compare-and-swap and releasing it one store; a
// waiter spins on a plain read and yields the processor after a while. The owning thread may
// lock it again (the heap's reallocation allocates and releases under its own lock).
// Invariant: owner is 0 exactly when depth is 0. Threading: any thread; unlocked by the owner.
class AllocatorSpinLock
{
public:
    void Lock()
    {
        const uintptr_t self = CurrentThreadTag();
        if (m_Owner.load(std::memory_order_relaxed) == self)
        {
            ++m_Depth;
            return;
        }
        uintptr_t expected = 0;
        for (int spins = 0; !m_Owner.compare_exchange_weak(expected, self, std::memory_order_acquire, std::memory_order_relaxed); expected = 0)
        {
            while (m_Owner.load(std::memory_order_relaxed) != 0)
            {
                if (++spins > 256)
                {
                    sched_yield();
                    spins = 0;
                }
                CpuRelax();
            }
        }
        m_Depth = 1;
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
    // A per-thread address, distinct for every live thread and never 0.
    static uintptr_t CurrentThreadTag()
    {
        static thread_local char tag;
        return reinterpret_cast<uintptr_t>(&tag);
    }

    std::atomic<uintptr_t> m_Owner{0};
    int32_t m_Depth = 0;
};

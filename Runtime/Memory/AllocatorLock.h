#pragma once
#include <atomic>
#include <sched.h>
#include "Runtime/Threading/Mutex.h"

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Locks an allocator's Mutex for one scope. Allocator critical sections are a few dozen
// instructions, so a contended lock is retried briefly before the thread goes to sleep on it.
inline void LockAllocatorMutex(Mutex& mutex)
{
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        if (mutex.TryLock())
            return;
        CpuRelax();
    }
    mutex.Lock();
}

class AllocatorLock
{
public:
    explicit AllocatorLock(Mutex& mutex) : m_Mutex(mutex) { LockAllocatorMutex(m_Mutex); }
    ~AllocatorLock() { m_Mutex.Unlock(); }
    AllocatorLock(const AllocatorLock&) = delete;
    AllocatorLock& operator=(const AllocatorLock&) = delete;

private:
    Mutex& m_Mutex;
};

// A non-recursive lock for the shortest allocator critical sections (a few table updates, no
// call that could come back into the same allocator): one atomic exchange to take, one store
// to release; a contended waiter spins on a plain read and yields the processor after a while.
class AllocatorSpinLock
{
public:
    void Lock()
    {
        for (int spins = 0; m_Locked.exchange(true, std::memory_order_acquire); ++spins)
        {
            while (m_Locked.load(std::memory_order_relaxed))
            {
                if (++spins > 256)
                {
                    sched_yield();
                    spins = 0;
                }
                CpuRelax();
            }
        }
    }
    void Unlock() { m_Locked.store(false, std::memory_order_release); }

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
    std::atomic<bool> m_Locked{false};
};

#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Threading/Semaphore.h"

// A short exclusive lock of an atomic count and a semaphore: the first locker takes it with one
// increment; a locker that finds the count already at 1 or more waits on the semaphore, and the
// unlocker signals it when others wait, handing the lock to exactly one of them. Uncontended
// locking never enters the kernel. Not recursive; unlock only from the holder. The semaphore is
// made with the lock and destroyed with it. Any thread.
class SimpleLock
{
public:
    SimpleLock() { m_Semaphore.Create(); }
    ~SimpleLock() { m_Semaphore.Destroy(); }
    SimpleLock(const SimpleLock&) = delete;
    SimpleLock& operator=(const SimpleLock&) = delete;

    void Lock();
    void Unlock();

    // Holders and waiters as counted now (0 when free); for tests and assertions.
    int32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_Count{0};
    PlatformSemaphore m_Semaphore;
};

class SimpleLockScope
{
public:
    explicit SimpleLockScope(SimpleLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~SimpleLockScope() { m_Lock.Unlock(); }
    SimpleLockScope(const SimpleLockScope&) = delete;
    SimpleLockScope& operator=(const SimpleLockScope&) = delete;
private:
    SimpleLock& m_Lock;
};

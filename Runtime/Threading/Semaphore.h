#pragma once
#include <semaphore.h>

// A counting semaphore, count 0 after Create. Any thread may signal it and any thread may wait on
// it; Create, Destroy and Reset must not race with a waiter.
class PlatformSemaphore
{
public:
    PlatformSemaphore() : m_Created(false) {}
    ~PlatformSemaphore() { Destroy(); }
    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    void Create();
    void Destroy();
    bool IsCreated() const { return m_Created; }
    void WaitForSignal();
    // Takes one pending signal when there is one; never waits.
    bool TryWaitForSignal();
    void Signal();
    // Drops every pending signal: the next wait blocks until the next Signal.
    void Reset();

private:
    sem_t m_Semaphore;
    bool m_Created;
};

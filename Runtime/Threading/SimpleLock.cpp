#include "Runtime/Threading/SimpleLock.h"
#include "Runtime/Logging/LogAssert.h"

void SimpleLock::Lock()
{
    // The count holds the holder plus every waiter; a non-zero previous value means someone holds
    // the lock, and its Unlock will signal once for us.
    if (m_Count.fetch_add(1, std::memory_order_acquire) > 0)
        m_Semaphore.WaitForSignal();
}

void SimpleLock::Unlock()
{
    const int32_t previous = m_Count.fetch_sub(1, std::memory_order_release);
    AssertMsg(previous > 0, "SimpleLock unlocked while not held");
    if (previous > 1)
        m_Semaphore.Signal();
}

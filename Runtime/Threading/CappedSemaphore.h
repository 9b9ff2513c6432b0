#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Threading/Semaphore.h"

// A counting semaphore whose count never exceeds its cap; a count below zero is the number of
// blocked waiters. Any thread may signal or wait. A waiter may first watch the count for a short
// while (the spin time) and take a signal without entering the kernel; only a waiter that found
// none in that time lowers the count and blocks, so signals meant for it cost no system call
// while it spins.
// A signal that covers several blocked waiters makes one kernel wake-up itself and leaves the
// others owed: each waiter it wakes makes the next wake-up before it returns, until none is owed.
// Waking a sleeping thread costs its waker tens of microseconds on a virtual machine, so the
// signalling thread (the one with work in hand) pays for one, and the woken ones, which have
// nothing to do yet, pay for the rest. The count says the same as with every wake-up made at once.
class CappedSemaphore
{
public:
    explicit CappedSemaphore(int32_t cap, uint32_t spinMicroseconds = 0);
    ~CappedSemaphore();

    // Raises the count by n but not above the cap; wakes at most as many waiters as the raise covers.
    void Signal(int32_t n = 1);
    void WaitForSignal();
    int32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }

private:
    static bool TryTake(void* semaphore);
    void PassOnOwedWakeUp();

    std::atomic<int32_t> m_Count;
    int32_t m_Cap;
    uint32_t m_SpinMicroseconds;
    // Kernel wake-ups a signal left to the waiters it woke; never more than the blocked waiters
    // the count gave up on.
    std::atomic<int32_t> m_OwedWakeUps;
    PlatformSemaphore m_Semaphore;
};

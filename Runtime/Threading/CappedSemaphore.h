#pragma once
#include <atomic>
#include <climits>
#include <cstdint>
#include "Runtime/Threading/Semaphore.h"

// A counting semaphore whose count never exceeds its cap; a count below zero is the number of
// blocked waiters. Any thread may signal or wait. A waiter may first watch the count for a short
// while (the spin time) and take a signal without entering the kernel; only a waiter that found
// none in that time lowers the count and blocks, so signals meant for it cost no system call
// while it spins.
class CappedSemaphore
{
public:
    explicit CappedSemaphore(int32_t cap, uint32_t spinMicroseconds = 0);
    ~CappedSemaphore();

    // Raises the count by n but not above the cap; wakes at most as many waiters as the raise covers.
    // With directWakes the caller makes at most that many of the kernel wake-ups itself and leaves
    // the others to the first waiter it woke, which makes them before it returns from its wait.
    void Signal(int32_t n = 1, int32_t directWakes = INT32_MAX);
    // Signals as many times as waiters are blocked, so that each of them is released (nothing
    // when none is); directWakes as for Signal.
    void ReleaseBlocked(int32_t directWakes = INT32_MAX);
    // True when the waiter blocked in the kernel and a signal made after that released it; false
    // when it took a count that was there already or came while it watched.
    bool WaitForSignal();
    int32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }

private:
    static bool TryTake(void* semaphore);

    std::atomic<int32_t> m_Count;
    // Wake-ups a signalling thread left to the waiter it woke.
    std::atomic<int32_t> m_OwedWakes{0};
    int32_t m_Cap;
    uint32_t m_SpinMicroseconds;
    PlatformSemaphore m_Semaphore;
};

#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Threading/Semaphore.h"

// A counting semaphore whose count never exceeds its cap; a count below zero is the number of
// blocked waiters. Any thread may signal or wait.
class CappedSemaphore
{
public:
    explicit CappedSemaphore(int32_t cap);
    ~CappedSemaphore();

    // Raises the count by n but not above the cap; wakes at most as many waiters as the raise covers.
    void Signal(int32_t n = 1);
    void WaitForSignal();
    int32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_Count;
    int32_t m_Cap;
    PlatformSemaphore m_Semaphore;
};

#include "Runtime/Threading/CappedSemaphore.h"
#include <sched.h>
#include <time.h>
#include "Runtime/Threading/ProcessorPause.h"

namespace
{
// Pauses between two looks at the clock: a few microseconds on current processors.
const int kPausesPerClockCheck = 32;

inline uint64_t MonotonicMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}
}

CappedSemaphore::CappedSemaphore(int32_t cap, uint32_t spinMicroseconds) : m_Count(0), m_Cap(cap), m_SpinMicroseconds(spinMicroseconds)
{
    m_Semaphore.Create();
}

CappedSemaphore::~CappedSemaphore()
{
    m_Semaphore.Destroy();
}

void CappedSemaphore::Signal(int32_t n)
{
    int32_t count = m_Count.load(std::memory_order_relaxed);
    int32_t raise;
    do
    {
        raise = m_Cap - count;
        if (raise > n)
            raise = n;
        if (raise <= 0)
            return;
    }
    while (!m_Count.compare_exchange_weak(count, count + raise, std::memory_order_seq_cst));

    int32_t blocked = count < 0 ? -count : 0;
    int32_t wake = raise < blocked ? raise : blocked;
    for (int32_t i = 0; i < wake; ++i)
        m_Semaphore.Signal();
}

bool CappedSemaphore::TryTakeWhileSpinning()
{
    const uint64_t start = MonotonicMicroseconds();
    // The second half of the time yields instead of pausing, so that a loaded machine gets its
    // processors back from waiters that have little prospect of work.
    const uint64_t yieldAfter = m_SpinMicroseconds / 2;
    for (;;)
    {
        for (int i = 0; i < kPausesPerClockCheck; ++i)
        {
            int32_t count = m_Count.load(std::memory_order_relaxed);
            if (count > 0 && m_Count.compare_exchange_weak(count, count - 1, std::memory_order_seq_cst))
                return true;
            ProcessorPause();
        }
        const uint64_t spent = MonotonicMicroseconds() - start;
        if (spent >= m_SpinMicroseconds)
            return false;
        if (spent >= yieldAfter)
            sched_yield();
    }
}

void CappedSemaphore::WaitForSignal()
{
    if (m_SpinMicroseconds != 0 && TryTakeWhileSpinning())
        return;
    if (m_Count.fetch_sub(1, std::memory_order_seq_cst) <= 0)
        m_Semaphore.WaitForSignal();
}

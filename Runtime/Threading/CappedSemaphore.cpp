#include "Runtime/Threading/CappedSemaphore.h"
#include "Runtime/Threading/SpinWait.h"

CappedSemaphore::CappedSemaphore(int32_t cap, uint32_t spinMicroseconds) : m_Count(0), m_Cap(cap), m_SpinMicroseconds(spinMicroseconds)
{
    m_Semaphore.Create();
}

CappedSemaphore::~CappedSemaphore()
{
    m_Semaphore.Destroy();
}

void CappedSemaphore::Signal(int32_t n, int32_t directWakes)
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
    if (directWakes < 1)
        directWakes = 1;
    if (wake > directWakes)
    {
        // Owed before the direct wake-up, so that the waiter it releases finds them.
        m_OwedWakes.fetch_add(wake - directWakes, std::memory_order_seq_cst);
        wake = directWakes;
    }
    for (int32_t i = 0; i < wake; ++i)
        m_Semaphore.Signal();
}

void CappedSemaphore::ReleaseBlocked(int32_t directWakes)
{
    // A waiter that blocks or leaves meanwhile only makes the raise cover one waiter more or less.
    const int32_t count = m_Count.load(std::memory_order_relaxed);
    if (count < 0)
        Signal(-count, directWakes);
}

bool CappedSemaphore::TryTake(void* semaphore)
{
    std::atomic<int32_t>& count = static_cast<CappedSemaphore*>(semaphore)->m_Count;
    int32_t value = count.load(std::memory_order_relaxed);
    return value > 0 && count.compare_exchange_weak(value, value - 1, std::memory_order_seq_cst);
}

bool CappedSemaphore::WaitForSignal()
{
    if (SpinUntil(m_SpinMicroseconds, &CappedSemaphore::TryTake, this))
        return false;
    if (m_Count.fetch_sub(1, std::memory_order_seq_cst) > 0)
        return false;
    m_Semaphore.WaitForSignal();
    // The wake-ups the signal that released this waiter left to it, made before it goes on.
    if (m_OwedWakes.load(std::memory_order_relaxed) <= 0)
        return true;
    const int32_t owed = m_OwedWakes.exchange(0, std::memory_order_seq_cst);
    for (int32_t i = 0; i < owed; ++i)
        m_Semaphore.Signal();
    return true;
}

#include "Runtime/Threading/ReaderWriterLock.h"

namespace
{
constexpr uint64_t kFieldMask = (uint64_t(1) << 21) - 1;
constexpr int kWaitingShift = 21;
constexpr int kWriterShift = 42;
constexpr uint64_t kOneReader = 1;
constexpr uint64_t kOneWaitingReader = uint64_t(1) << kWaitingShift;
constexpr uint64_t kOneWriter = uint64_t(1) << kWriterShift;

uint64_t ActiveReaders(uint64_t word) { return word & kFieldMask; }
uint64_t WaitingReaders(uint64_t word) { return (word >> kWaitingShift) & kFieldMask; }
uint64_t Writers(uint64_t word) { return word >> kWriterShift; }
}

ReaderWriterLock::ReaderWriterLock() : m_Word(0)
{
    m_ReadSemaphore.Create();
    m_WriteSemaphore.Create();
}

ReaderWriterLock::~ReaderWriterLock() = default;

void ReaderWriterLock::ReadLock()
{
    uint64_t word = m_Word.load(std::memory_order_relaxed);
    for (;;)
    {
        uint64_t next = Writers(word) == 0 ? word + kOneReader : word + kOneWaitingReader;
        if (m_Word.compare_exchange_weak(word, next, std::memory_order_acquire, std::memory_order_relaxed))
        {
            if (Writers(word) != 0)
                m_ReadSemaphore.WaitForSignal();
            return;
        }
    }
}

void ReaderWriterLock::ReadUnlock()
{
    uint64_t previous = m_Word.fetch_sub(kOneReader, std::memory_order_release);
    // The last reader out hands the lock to a writer that queued behind it.
    if (ActiveReaders(previous) == 1 && Writers(previous) != 0)
        m_WriteSemaphore.Signal();
}

void ReaderWriterLock::WriteLock()
{
    uint64_t previous = m_Word.fetch_add(kOneWriter, std::memory_order_acquire);
    if (ActiveReaders(previous) != 0 || Writers(previous) != 0)
        m_WriteSemaphore.WaitForSignal();
}

void ReaderWriterLock::WriteUnlock()
{
    uint64_t word = m_Word.load(std::memory_order_relaxed);
    uint64_t next;
    uint64_t waiting;
    do
    {
        waiting = WaitingReaders(word);
        next = word - kOneWriter;
        if (waiting != 0)
            next = (next & ~(kFieldMask << kWaitingShift)) + waiting * kOneReader;
    }
    while (!m_Word.compare_exchange_weak(word, next, std::memory_order_release, std::memory_order_relaxed));
    if (waiting != 0)
    {
        for (uint64_t i = 0; i < waiting; ++i)
            m_ReadSemaphore.Signal();
    }
    else if (Writers(next) != 0)
        m_WriteSemaphore.Signal();
}

/*
 * Arrivals register in the word with one atomic step and learn from its previous value whether to
 * block. The thread that leaves settles who runs next and signals the matching semaphore, so a
 * woken thread already holds the lock and never rechecks the word. Readers and writers alternate
 * under contention.
 */
#include "Runtime/Threading/ReaderWriterLock.h"

namespace
{
const int kWaitingShift = 21;
const int kWriterShift = 42;
const uint64_t kActiveMask = (uint64_t(1) << kWaitingShift) - 1;
const uint64_t kOneActive = 1;
const uint64_t kOneWaiting = uint64_t(1) << kWaitingShift;
const uint64_t kOneWriter = uint64_t(1) << kWriterShift;

inline uint64_t ActiveReaders(uint64_t word) { return word & kActiveMask; }
inline uint64_t WaitingReaders(uint64_t word) { return (word >> kWaitingShift) & kActiveMask; }
inline uint64_t Writers(uint64_t word) { return word >> kWriterShift; }
}

ReaderWriterLock::ReaderWriterLock() : m_Word(0)
{
    m_ReaderSemaphore.Create();
    m_WriterSemaphore.Create();
}

ReaderWriterLock::~ReaderWriterLock()
{
    m_ReaderSemaphore.Destroy();
    m_WriterSemaphore.Destroy();
}

void ReaderWriterLock::ReadLock()
{
    uint64_t word = m_Word.load(std::memory_order_relaxed);
    uint64_t next;
    // A waiting writer also diverts new readers, so a steady flow of readers cannot starve it.
    do
        next = Writers(word) == 0 ? word + kOneActive : word + kOneWaiting;
    while (!m_Word.compare_exchange_weak(word, next, std::memory_order_acquire));
    if (Writers(word) != 0)
        m_ReaderSemaphore.WaitForSignal();
}

void ReaderWriterLock::ReadUnlock()
{
    uint64_t previous = m_Word.fetch_sub(kOneActive, std::memory_order_release);
    // No reader turns active while a writer is counted, so just the last one out wakes a single
    // writer.
    if (ActiveReaders(previous) == 1 && Writers(previous) != 0)
        m_WriterSemaphore.Signal();
}

void ReaderWriterLock::WriteLock()
{
    uint64_t previous = m_Word.fetch_add(kOneWriter, std::memory_order_acquire);
    if (ActiveReaders(previous) != 0 || Writers(previous) != 0)
        m_WriterSemaphore.WaitForSignal();
}

void ReaderWriterLock::WriteUnlock()
{
    uint64_t word = m_Word.load(std::memory_order_relaxed);
    uint64_t next;
    uint64_t waiting;
    do
    {
        waiting = WaitingReaders(word);
        // With two writers and three waiting readers counted, the swap leaves one writer, no
        // waiting readers and three active ones.
        next = word - kOneWriter;
        // Every waiting reader becomes active in the same swap.
        if (waiting != 0)
            next = (next & ~(kActiveMask << kWaitingShift)) + waiting;
    }
    while (!m_Word.compare_exchange_weak(word, next, std::memory_order_release));
    if (waiting != 0)
    {
        for (uint64_t i = 0; i < waiting; ++i)
            m_ReaderSemaphore.Signal();
    }
    else if (Writers(word) > 1)
    {
        // The count still included this thread, so above 1 means another writer waits.
        m_WriterSemaphore.Signal();
    }
}

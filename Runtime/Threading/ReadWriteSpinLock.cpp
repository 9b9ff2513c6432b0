/*
 * Both kinds of locker spin on one word with compare-and-swap; acquire on locking pairs with
 * release on unlocking.
 */
#include "Runtime/Threading/ReadWriteSpinLock.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threading/ProcessorPause.h"

void ReadWriteSpinLock::ReadLock()
{
    uint64_t expected = 0;
    // A failed swap loads the current word into expected: with two readers inside, the next try
    // goes from 2 to 3.
    while (!m_Word.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire, std::memory_order_relaxed))
    {
        // A writer holds the word: wait until it is free rather than adding to the mark.
        if (expected == kWriterMark)
        {
            ProcessorPause();
            expected = 0;
        }
    }
}

void ReadWriteSpinLock::ReadUnlock()
{
    const uint64_t before = m_Word.fetch_sub(1, std::memory_order_release);
    Assert(before != 0 && before != kWriterMark);
    (void)before;
}

void ReadWriteSpinLock::WriteLock()
{
    uint64_t expected = 0;
    while (!m_Word.compare_exchange_weak(expected, kWriterMark, std::memory_order_acquire, std::memory_order_relaxed))
    {
        ProcessorPause();
        // Without this reset the next swap could replace a reader count with the writer mark.
        expected = 0;
    }
}

void ReadWriteSpinLock::WriteUnlock()
{
    Assert(m_Word.load(std::memory_order_relaxed) == kWriterMark);
    m_Word.store(0, std::memory_order_release);
}

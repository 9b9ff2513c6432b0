#pragma once
#include <atomic>
#include <cstdint>

// A short reader/writer lock over one 64-bit word: 0 free, the number of readers while read, or
// the writer mark 0xFFFFFFF1 while written. Readers share the lock; a writer holds it alone.
// Waiting spins with a processor yield, so hold it only for a lookup or an insertion, never
// across an allocation or a call that may block. Not recursive; a writer waits until every reader
// has left, and readers wait while a writer holds it. Any thread.
class ReadWriteSpinLock
{
public:
    static constexpr uint64_t kWriterMark = 0xFFFFFFF1u;

    ReadWriteSpinLock() : m_Word(0) {}
    ReadWriteSpinLock(const ReadWriteSpinLock&) = delete;
    ReadWriteSpinLock& operator=(const ReadWriteSpinLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // The word as it is now; for tests and assertions.
    uint64_t GetWord() const { return m_Word.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_Word;
};

class ReadSpinLockScope
{
public:
    explicit ReadSpinLockScope(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~ReadSpinLockScope() { m_Lock.ReadUnlock(); }
    ReadSpinLockScope(const ReadSpinLockScope&) = delete;
    ReadSpinLockScope& operator=(const ReadSpinLockScope&) = delete;
private:
    ReadWriteSpinLock& m_Lock;
};

class WriteSpinLockScope
{
public:
    explicit WriteSpinLockScope(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~WriteSpinLockScope() { m_Lock.WriteUnlock(); }
    WriteSpinLockScope(const WriteSpinLockScope&) = delete;
    WriteSpinLockScope& operator=(const WriteSpinLockScope&) = delete;
private:
    ReadWriteSpinLock& m_Lock;
};

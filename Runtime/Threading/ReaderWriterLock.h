#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Threading/Semaphore.h"

// Many readers or one writer. The 64-bit lock word counts active readers (bits 0-20), readers
// waiting for a writer (bits 21-41) and writers (bits 42 and up); waiters sleep on one semaphore
// per side. Any thread may lock; a lock is released by the thread that took it; not recursive.
class ReaderWriterLock
{
public:
    ReaderWriterLock();
    ~ReaderWriterLock();
    ReaderWriterLock(const ReaderWriterLock&) = delete;
    ReaderWriterLock& operator=(const ReaderWriterLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // Holds the read lock for the lifetime of the scope.
    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReaderWriterLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;
    private:
        ReaderWriterLock& m_Lock;
    };

    // Holds the write lock for the lifetime of the scope.
    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReaderWriterLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;
    private:
        ReaderWriterLock& m_Lock;
    };

private:
    std::atomic<uint64_t> m_Word;
    PlatformSemaphore m_ReadSemaphore;
    PlatformSemaphore m_WriteSemaphore;
};

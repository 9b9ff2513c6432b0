#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Threading/Semaphore.h"

// Shared and exclusive holders over one 64-bit word: bits 0-20 active readers, 21-41 waiting
// readers, 42-63 writers (the one writing and those waiting). Readers enter at once while no
// writer is counted; waiting is on the two semaphores, never by spinning. Not recursive. The lock
// must be free when destroyed.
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

private:
    std::atomic<uint64_t> m_Word;
    PlatformSemaphore m_ReaderSemaphore;
    PlatformSemaphore m_WriterSemaphore;
};

// Scoped holders.
class ReadLockScope
{
public:
    explicit ReadLockScope(ReaderWriterLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~ReadLockScope() { m_Lock.ReadUnlock(); }
    ReadLockScope(const ReadLockScope&) = delete;
    ReadLockScope& operator=(const ReadLockScope&) = delete;
private:
    ReaderWriterLock& m_Lock;
};

class WriteLockScope
{
public:
    explicit WriteLockScope(ReaderWriterLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~WriteLockScope() { m_Lock.WriteUnlock(); }
    WriteLockScope(const WriteLockScope&) = delete;
    WriteLockScope& operator=(const WriteLockScope&) = delete;
private:
    ReaderWriterLock& m_Lock;
};

#pragma once
#include <pthread.h>
#include "Runtime/Threading/Semaphore.h"

// A lock with shared and exclusive holders. Readers enter at once while no writer holds or waits
// for it; a writer waits until the readers have left. Waiting is on platform semaphores. Any
// thread may use it; the lock must be free when it is destroyed.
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
    pthread_mutex_t m_State;
    int m_ActiveReaders;
    int m_WaitingReaders;
    int m_WaitingWriters;
    bool m_WriterActive;
    PlatformSemaphore m_ReadersGo;
    PlatformSemaphore m_WriterGo;
};

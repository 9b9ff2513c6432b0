/*
 * Grants the lock by handing it over: a releasing thread updates the counters for the threads it
 * will wake while it still holds m_State, and signals them after unlocking. A woken thread
 * therefore returns without testing anything again, and no newcomer can slip in between. Each wait
 * is answered by one signal from a release.
 */
#include "Runtime/GfxDevice/Metal/ReaderWriterLock.h"

ReaderWriterLock::ReaderWriterLock()
    : m_ActiveReaders(0), m_WaitingReaders(0), m_WaitingWriters(0), m_WriterActive(false)
{
    pthread_mutex_init(&m_State, nullptr);
    m_ReadersGo.Create();
    m_WriterGo.Create();
}

ReaderWriterLock::~ReaderWriterLock()
{
    m_ReadersGo.Destroy();
    m_WriterGo.Destroy();
    pthread_mutex_destroy(&m_State);
}

void ReaderWriterLock::ReadLock()
{
    pthread_mutex_lock(&m_State);
    if (!m_WriterActive && m_WaitingWriters == 0)
    {
        ++m_ActiveReaders;
        pthread_mutex_unlock(&m_State);
        return;
    }
    ++m_WaitingReaders;
    pthread_mutex_unlock(&m_State);
    // The releasing writer counts this reader as active before it signals.
    m_ReadersGo.WaitForSignal();
}

void ReaderWriterLock::ReadUnlock()
{
    pthread_mutex_lock(&m_State);
    --m_ActiveReaders;
    bool wakeWriter = m_ActiveReaders == 0 && m_WaitingWriters > 0;
    if (wakeWriter)
    {
        // Ownership passes here, so a WriteLock that arrives before the signal finds an active
        // writer and queues.
        --m_WaitingWriters;
        m_WriterActive = true;
    }
    pthread_mutex_unlock(&m_State);
    if (wakeWriter)
        m_WriterGo.Signal();
}

void ReaderWriterLock::WriteLock()
{
    pthread_mutex_lock(&m_State);
    if (!m_WriterActive && m_ActiveReaders == 0)
    {
        m_WriterActive = true;
        pthread_mutex_unlock(&m_State);
        return;
    }
    ++m_WaitingWriters;
    pthread_mutex_unlock(&m_State);
    m_WriterGo.WaitForSignal();
}

void ReaderWriterLock::WriteUnlock()
{
    pthread_mutex_lock(&m_State);
    m_WriterActive = false;
    int readers = m_WaitingReaders;
    bool wakeWriter = false;
    // Waiting readers go before waiting writers: with 3 readers and 1 writer queued, the 3 enter
    // together and the last ReadUnlock wakes the writer.
    if (readers > 0)
    {
        m_WaitingReaders = 0;
        m_ActiveReaders += readers;
    }
    else if (m_WaitingWriters > 0)
    {
        --m_WaitingWriters;
        m_WriterActive = true;
        wakeWriter = true;
    }
    pthread_mutex_unlock(&m_State);
    for (int i = 0; i < readers; ++i)
        m_ReadersGo.Signal();
    if (wakeWriter)
        m_WriterGo.Signal();
}

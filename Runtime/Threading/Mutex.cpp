/*
 * Wraps a recursive pthread mutex, so a thread that holds it can lock it again without
 * deadlocking.
 */
#include "Runtime/Threading/Mutex.h"

Mutex::Mutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_Mutex);
}

void Mutex::Lock()
{
    pthread_mutex_lock(&m_Mutex);
}

void Mutex::Unlock()
{
    pthread_mutex_unlock(&m_Mutex);
}

bool Mutex::TryLock()
{
    // Any error code, not only a busy lock, counts as not taken.
    return pthread_mutex_trylock(&m_Mutex) == 0;
}

void Mutex::LockAndRelease()
{
    Lock();
    Unlock();
}

/*
 * Wraps an unnamed POSIX semaphore with a created flag that makes repeated Create and Destroy
 * calls harmless and turns waits and signals on an uncreated one into no-ops.
 */
#include "Runtime/Threading/Semaphore.h"
#include <cerrno>
#include "Runtime/Logging/LogAssert.h"

void PlatformSemaphore::Create()
{
    if (m_Created)
        return;
    ZELKO_FAIL_IF_VOID(sem_init(&m_Semaphore, 0, 0) != 0, "Failed to create a semaphore");
    m_Created = true;
}

void PlatformSemaphore::Destroy()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void PlatformSemaphore::WaitForSignal()
{
    AssertMsg(m_Created, "Waiting on a semaphore that was not created");
    if (!m_Created)
        return;
    // An interrupting signal handler must not pass for a wake-up, so the wait resumes.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

bool PlatformSemaphore::TryWaitForSignal()
{
    if (!m_Created)
        return false;
    while (sem_trywait(&m_Semaphore) != 0)
    {
        if (errno != EINTR)
            return false;
    }
    return true;
}

void PlatformSemaphore::Signal()
{
    AssertMsg(m_Created, "Signalling a semaphore that was not created");
    if (m_Created)
        sem_post(&m_Semaphore);
}

void PlatformSemaphore::Reset()
{
    // Pending signals vanish because the new semaphore starts at 0.
    Destroy();
    Create();
}

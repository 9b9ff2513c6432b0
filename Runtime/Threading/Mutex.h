#pragma once
#include <pthread.h>

// A recursive lock: the owning thread may lock it again and must unlock it as often.
// Any thread may lock it; it must be unlocked by the thread that holds it.
class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // True when the lock was taken without waiting (or is already held by the caller).
    bool TryLock();
    // Waits until no other thread holds the lock, without keeping it.
    void LockAndRelease();

    // Holds the mutex for the lifetime of the scope.
    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;
    private:
        Mutex& m_Mutex;
    };

private:
    pthread_mutex_t m_Mutex;
};

typedef Mutex::AutoLock MutexLock;

/*
 * Runs submitted tasks on a fixed set of threads, taken in the order they were queued, with one
 * mutex guarding the ring, its counts and the quit flag. Submit appends a task and wakes a worker,
 * which runs it unlocked and then lowers the count WaitIdle sleeps on.
 */
#include "bench/MutexThreadPool.h"

MutexThreadPool::MutexThreadPool(int threadCount, size_t capacity) : m_Ring(capacity)
{
    for (int i = 0; i < threadCount; ++i)
        m_Threads.emplace_back([this] { Worker(); });
}

MutexThreadPool::~MutexThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Quit = true;
    }
    m_HasWork.notify_all();
    for (std::thread& thread : m_Threads)
        thread.join();
}

void MutexThreadPool::Submit(TaskFunction function, void* userData, size_t index)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Ring[(m_Head + m_Count) % m_Ring.size()] = Task{ function, userData, index };
        ++m_Count;
        ++m_Outstanding;
    }
    m_HasWork.notify_one();
}

void MutexThreadPool::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Idle.wait(lock, [this] { return m_Outstanding == 0; });
}

void MutexThreadPool::Worker()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_HasWork.wait(lock, [this] { return m_Quit || m_Count > 0; });
        // Quitting takes effect only once the ring is empty, so the destructor's join waits for
        // queued tasks too.
        if (m_Count == 0)
            return;
        Task task = m_Ring[m_Head];
        m_Head = (m_Head + 1) % m_Ring.size();
        --m_Count;
        lock.unlock();
        task.function(task.userData, task.index);
        lock.lock();
        // Lowered after the call, so WaitIdle also covers tasks already off the ring.
        if (--m_Outstanding == 0)
            m_Idle.notify_all();
    }
}

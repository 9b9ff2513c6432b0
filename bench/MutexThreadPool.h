/*
 * Declares a pool whose threads start in the constructor and are joined in the destructor, once
 * the tasks left in the ring have run.
 */
#pragma once
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

// The plain baseline: one mutex and two condition variables around a fixed ring of tasks.
class MutexThreadPool
{
public:
    typedef void (*TaskFunction)(void* userData, size_t index);

    explicit MutexThreadPool(int threadCount, size_t capacity = 1 << 16);
    ~MutexThreadPool();

    void Submit(TaskFunction function, void* userData, size_t index);
    void WaitIdle();

private:
    struct Task
    {
        TaskFunction function;
        void* userData;
        size_t index;
    };
    void Worker();

    std::mutex m_Mutex;
    std::condition_variable m_HasWork;
    std::condition_variable m_Idle;
    std::vector<Task> m_Ring;
    size_t m_Head = 0;
    size_t m_Count = 0;
    // Queued plus running tasks: with 3 in the ring and 2 being run this is 5, while m_Count is 3.
    size_t m_Outstanding = 0;
    bool m_Quit = false;
    std::vector<std::thread> m_Threads;
};

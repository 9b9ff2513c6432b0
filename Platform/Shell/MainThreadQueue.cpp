#include "Platform/Shell/MainThreadQueue.h"
#include <mutex>
#include <vector>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
struct TaskQueue
{
    std::mutex mutex;
    std::vector<std::function<void()> > tasks;
};
LazyStaticObject<TaskQueue> s_Queue(kMemManager, "Shell", "MainThreadQueue", false);
}

void PostToMainThread(std::function<void()> task)
{
    TaskQueue& queue = s_Queue.GetOrCreate();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.tasks.push_back(std::move(task));
}

int DrainMainThreadQueue()
{
    // Not made again after the runtime's clean-up took it.
    TaskQueue* existing = s_Queue.Get();
    if (existing == nullptr)
        return 0;
    TaskQueue& queue = *existing;
    std::vector<std::function<void()> > taken;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        taken.swap(queue.tasks);
    }
    for (std::function<void()>& task : taken)
        task();
    return int(taken.size());
}

int ClearMainThreadQueue()
{
    TaskQueue* existing = s_Queue.Get();
    if (existing == nullptr)
        return 0;
    TaskQueue& queue = *existing;
    std::vector<std::function<void()> > dropped;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        dropped.swap(queue.tasks);
    }
    return int(dropped.size());
}

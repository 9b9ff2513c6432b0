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

namespace
{
// The tasks posted so far, taken out under the lock; none once the runtime's clean-up took the
// queue (it is not made again for that).
std::vector<std::function<void()> > TakeTasks()
{
    std::vector<std::function<void()> > taken;
    if (TaskQueue* queue = s_Queue.Get())
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        taken.swap(queue->tasks);
    }
    return taken;
}
}

int DrainMainThreadQueue()
{
    std::vector<std::function<void()> > taken = TakeTasks();
    for (std::function<void()>& task : taken)
        task();
    return int(taken.size());
}

int ClearMainThreadQueue()
{
    return int(TakeTasks().size());
}

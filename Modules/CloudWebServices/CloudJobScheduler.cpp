#include "Modules/CloudWebServices/CloudJobScheduler.h"
#include "Runtime/JobSystem/JobQueue.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
namespace
{
// The worker stops once the queue is idle: the jobs scheduled before Stop still run.
const int kShutdownWhenIdle = 2;
const int kWorkerPriority = 1;
// The worker's scratch memory, as the engine's other queues give theirs (the JSON texts of the
// error reports are built in it).
const uint64_t kWorkerTempAllocatorSize = 262144;
}

CloudJobScheduler::~CloudJobScheduler()
{
    Stop();
}

bool CloudJobScheduler::Start()
{
    if (m_Started)
        return false;
    JobQueue* queue = CreateJobQueue("CloudJobScheduler", "Worker Thread", 1, kWorkerTempAllocatorSize, 0);
    queue->SetWorkerPriority(kWorkerPriority);
    {
        MutexLock lock(m_QueueLock);
        m_Queue = queue;
    }
    m_Started = true;
    return true;
}

bool CloudJobScheduler::Stop()
{
    if (!m_Started)
        return false;
    JobQueue* queue;
    {
        MutexLock lock(m_QueueLock);
        queue = m_Queue;
        m_Queue = nullptr;
    }
    queue->Shutdown(kShutdownWhenIdle);
    DestroyJobQueue(queue);
    m_Started = false;
    return true;
}

bool CloudJobScheduler::ScheduleJob(JobFunc function, void* userData)
{
    MutexLock lock(m_QueueLock);
    if (m_Queue == nullptr)
        return false;
    m_Queue->ScheduleJob(function, userData, m_Queue->GetDefaultDependency(), 0);
    return true;
}
}
}

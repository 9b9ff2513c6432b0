/*
 * Runs long jobs on a job queue of its own and passes callbacks to the main thread through a
 * lock-free queue. A callback travels as a node whose first data word points to a small payload
 * block. ExecuteMainThreadJobs takes nodes off the queue and puts them on a free stack, from which
 * ScheduleMainThreadJob refills them, so memory is allocated only when that stack is empty.
 */
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include "Runtime/JobSystem/JobQueue.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/AtomicQueue.h"

namespace
{
BackgroundJobQueue* s_BackgroundJobQueue = nullptr;
const int kBackgroundWorkerCount = 16;
const uint64_t kBackgroundTempAllocatorSize = 32768;

// A main-thread callback: the node's first payload word points to {function, userData}.
struct MainThreadJob
{
    JobFunc function;
    void* userData;
};
}

BackgroundJobQueue::BackgroundJobQueue()
    : m_Queue(CreateJobQueue("Background Job Queue", "BackgroundWorker", kBackgroundWorkerCount, kBackgroundTempAllocatorSize))
    , m_MainThreadJobs(CreateAtomicQueue(kMemThread))
    , m_FreeNodes(CreateAtomicStack())
    , m_Label(kMemThread)
{
    m_Queue->SetWorkerPriority(0);
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    // The workers must be gone before the lists are taken apart, since a running job may still
    // queue a main-thread callback.
    Shutdown();
    DestroyJobQueue(m_Queue);
    while (AtomicNode* node = m_MainThreadJobs->Dequeue())
        m_FreeNodes->Push(node);
    // Dropped callbacks were moved to the free stack above, so this one loop frees every node on
    // it with its payload block. The next pointer is read before its node is freed.
    for (AtomicNode* node = m_FreeNodes->PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->next;
        ZELKO_FREE(m_Label, node->data[0]);
        ZELKO_FREE(m_Label, node);
        node = next;
    }
    // The queue's dummy carries no payload of its own; its payload block, if any, went with a node above.
    DestroyAtomicQueue(m_MainThreadJobs, m_Label);
    DestroyAtomicStack(m_FreeNodes);
}

void BackgroundJobQueue::Shutdown()
{
    m_Queue->Shutdown(2);
}

JobFence BackgroundJobQueue::ScheduleJob(JobFunc function, void* userData, const JobFence& dependsOn, int flags)
{
    JobFence dependency = dependsOn;
    // An empty fence becomes the queue's default dependency unless the flag forbids it. The flag
    // is settled here, so it is masked off before the call.
    if (dependency.IsEmpty() && !(flags & kScheduleNoDefaultDependency))
        dependency = m_Queue->GetDefaultDependency();
    return m_Queue->ScheduleJob(function, userData, dependency, flags & ~kScheduleNoDefaultDependency);
}

void BackgroundJobQueue::ScheduleMainThreadJob(JobFunc function, void* userData)
{
    AtomicNode* node = m_FreeNodes->Pop();
    if (node == nullptr)
    {
        // A recycled node still carries a payload block; only a new one needs both allocations.
        node = static_cast<AtomicNode*>(ZELKO_MALLOC_ALIGNED(m_Label, sizeof(AtomicNode), 16));
        node->data[0] = ZELKO_MALLOC(m_Label, sizeof(MainThreadJob));
    }
    MainThreadJob* job = static_cast<MainThreadJob*>(node->data[0]);
    job->function = function;
    job->userData = userData;
    m_MainThreadJobs->Enqueue(node);
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    while (AtomicNode* node = m_MainThreadJobs->Dequeue())
    {
        MainThreadJob* job = static_cast<MainThreadJob*>(node->data[0]);
        // Copied out first: once the node is pushed, another thread may pop it and overwrite the
        // payload.
        JobFunc function = job->function;
        void* userData = job->userData;
        // The dequeued node now owns the payload block; give both back before the call so that
        // a callback queueing again reuses them.
        m_FreeNodes->Push(node);
        function(userData);
    }
}

BackgroundJobQueue* GetBackgroundJobQueue()
{
    return s_BackgroundJobQueue;
}

void CreateBackgroundJobQueue()
{
    if (s_BackgroundJobQueue == nullptr)
        s_BackgroundJobQueue = ZELKO_NEW(BackgroundJobQueue, kMemJobScheduler)();
}

void DestroyBackgroundJobQueue()
{
    ZELKO_DELETE(s_BackgroundJobQueue, kMemJobScheduler);
}

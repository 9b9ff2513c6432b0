/*
 * Gathers created job groups into a linked chain and schedules the whole chain with one call to
 * the main job queue. Both schedule methods create a group and pass it to Append, which links it,
 * hands out its fence and kicks when the limit is reached. KickJobs checks the chain, submits it
 * and empties the batch. A global instance without a limit is also kicked when the engine's caches
 * are cleared.
 */
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/JobSystem/JobGroupCheck.h"
#include "Runtime/JobSystem/JobQueue.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
JobBatchDispatcher* s_GlobalDispatcher = nullptr;

// Clearing the engine's caches first hands every batched job to the queue.
void KickGlobalBatchOnClearCaches()
{
    if (s_GlobalDispatcher != nullptr)
        s_GlobalDispatcher->KickJobs();
}
}

JobBatchDispatcher::JobBatchDispatcher(int flags, int32_t maxJobs)
    : m_FirstGroup(nullptr), m_LastGroup(nullptr), m_MaxJobs(maxJobs), m_PendingJobs(0)
{
    JobQueue* queue = GetJobQueue();
    // Read once here and reused for later groups that name no dependency; otherwise the member
    // stays empty.
    if (!(flags & kScheduleNoDefaultDependency) && queue != nullptr)
        m_DefaultDependency = queue->GetDefaultDependency();
    // With 8 workers the eighth Append kicks. Without a queue the limit becomes 1.
    if (m_MaxJobs == -2)
    {
        int workers = queue != nullptr ? queue->GetThreadCount() : 0;
        m_MaxJobs = workers < 1 ? 1 : workers;
    }
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

void JobBatchDispatcher::Append(JobGroup* group, JobFence& fence)
{
    if (m_FirstGroup == nullptr)
        m_FirstGroup = group;
    else
        m_LastGroup->node->Link(group->node);
    m_LastGroup = group;
    // Taken before the possible kick below, after which the group may already run and finish.
    fence = GetJobQueue()->GetFence(group);
    ++m_PendingJobs;
    if (m_MaxJobs != -1 && m_PendingJobs >= m_MaxJobs)
        KickJobs();
}

void JobBatchDispatcher::ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn)
{
    // The caller's fence may still name earlier work, so it is dealt with before Append overwrites
    // it.
    SyncFence(fence);
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        function(userData);
        return;
    }
    Append(queue->CreateSingleBatchGroup(function, userData, dependsOn.IsEmpty() ? m_DefaultDependency : dependsOn), fence);
}

void JobBatchDispatcher::ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combineJob, const JobFence& dependsOn)
{
    SyncFence(fence);
    JobQueue* queue = GetJobQueue();
    // These cases bypass the batch and pass the caller's own dependency on, not the default one.
    // The leading :: selects the free function over this method of the same name.
    if (queue == nullptr || count <= 0)
    {
        ::ScheduleJobForEachDepends(fence, function, userData, count, combineJob, dependsOn, kScheduleJobsDefault);
        return;
    }
    Append(queue->CreateForEachBatchGroup(function, userData, count, combineJob, dependsOn.IsEmpty() ? m_DefaultDependency : dependsOn), fence);
}

void JobBatchDispatcher::KickJobs()
{
    if (m_FirstGroup != nullptr && m_PendingJobs > 0)
    {
        // The check reads the links and fences, so it has to come before the groups can start
        // running.
        CheckJobGroupChainBeforeScheduling(m_FirstGroup, m_LastGroup, m_PendingJobs);
        GetJobQueue()->ScheduleGroups(m_FirstGroup, m_LastGroup);
    }
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
    m_PendingJobs = 0;
}

void JobBatchDispatcher::CombineDependencies(JobFence& out, const JobFence* fences, int count)
{
    // Cleared before the fences are read, so out must not be an element of that array.
    out = JobFence();
    if (count <= 0)
        return;
    bool allSame = true;
    for (int i = 1; i < count && allSame; ++i)
        allSame = fences[i] == fences[0];
    // A single fence, or {A, A, A}, yields A itself without a kick or a new group.
    if (allSame)
    {
        out = fences[0];
        return;
    }
    // The fences may belong to groups still waiting in this batch; these must reach the queue
    // before a group that depends on them is scheduled.
    KickJobs();
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
        return;
    out = queue->ScheduleDependencies(fences, count);
}

JobBatchDispatcher* GetGlobalJobBatchDispatcher()
{
    return s_GlobalDispatcher;
}

void CreateGlobalJobBatchDispatcher()
{
    if (s_GlobalDispatcher != nullptr)
        return;
    s_GlobalDispatcher = ZELKO_NEW(JobBatchDispatcher, kMemJobScheduler)(kScheduleJobsDefault, -1);
    GetGlobalCallbacks().clearCaches.Register(&KickGlobalBatchOnClearCaches);
}

void DestroyGlobalJobBatchDispatcher()
{
    if (s_GlobalDispatcher == nullptr)
        return;
    GetGlobalCallbacks().clearCaches.Unregister(&KickGlobalBatchOnClearCaches);
    // The destructor kicks pending groups through the main job queue, which must therefore still
    // exist.
    ZELKO_DELETE(s_GlobalDispatcher, kMemJobScheduler);
}

/*
 * Routes the free job functions to one main queue, held in a file-level pointer from
 * InitializeJobSystem to CleanupJobSystem. The plain scheduling calls pass an empty dependency to
 * their Depends variants, which first wait for whatever the caller's fence still stands for, then
 * settle the dependency and flags and store the new fence. While the pointer is null, scheduled
 * work runs inline and fences count as done. Shutdown has two steps: StopJobWorkers, then
 * CleanupJobSystem.
 */
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/JobSystem/JobQueue.h"

namespace
{
JobQueue* s_MainJobQueue = nullptr;

// A given dependency wins over the flag; the flag matters only when dependsOn is empty. The queue
// is dereferenced here, so callers handle a null queue first.
JobFence DependencyFor(const JobFence& dependsOn, int flags)
{
    if (!dependsOn.IsEmpty())
        return dependsOn;
    return (flags & kScheduleNoDefaultDependency) ? JobFence() : s_MainJobQueue->GetDefaultDependency();
}

// The flag was already settled by DependencyFor, so the queue gets the rest: 3 becomes 1,
// kScheduleJobsImmediately.
int QueueFlags(int flags)
{
    return flags & ~kScheduleNoDefaultDependency;
}
}

JobQueue* GetJobQueue()
{
    return s_MainJobQueue;
}

void SyncFence(JobFence& fence)
{
    if (fence.IsEmpty())
        return;
    if (s_MainJobQueue != nullptr)
        s_MainJobQueue->WaitForJobGroup(fence.group, fence.version);
    // Emptied even without a queue, so a second sync returns at once and the fence can be reused.
    fence = JobFence();
}

void WaitForFence(const JobFence& fence)
{
    if (!fence.IsEmpty() && s_MainJobQueue != nullptr)
        s_MainJobQueue->WaitForJobGroup(fence.group, fence.version);
}

void SyncFences(const JobFence* fences, int count)
{
    if (count <= 0 || s_MainJobQueue == nullptr)
        return;
    // The wait below would run queued jobs anyway; running them before the dependency group is
    // made leaves it an instance only for the fences still running on other threads, instead
    // of one per fence, each attached to its group and handed through the ready stack later.
    // Bounded, so that producers on other threads cannot keep this thread from its wait.
    for (int run = 0; run < count && s_MainJobQueue->ExecuteOneJob(); ++run)
    {
    }
    // One fence stands for them all. The caller's fences are const and keep their values, unlike
    // in SyncFence.
    JobFence all = s_MainJobQueue->ScheduleDependencies(fences, count);
    WaitForFence(all);
}

bool IsFenceDone(const JobFence& fence)
{
    if (fence.IsEmpty() || s_MainJobQueue == nullptr)
        return true;
    return s_MainJobQueue->IsJobGroupDone(fence.group, fence.version);
}

void ScheduleJob(JobFence& fence, JobFunc function, void* userData, int flags)
{
    ScheduleJobDepends(fence, function, userData, JobFence(), flags);
}

JobFence ScheduleJobFence(JobFunc function, void* userData, int flags)
{
    JobFence fence;
    ScheduleJob(fence, function, userData, flags);
    return fence;
}

JobFence RunOrScheduleJob(JobFunc function, void* userData)
{
    // The count is also 0 without a queue, so both cases run inline.
    if (GetJobQueueThreadCount() == 0)
    {
        function(userData);
        return JobFence();
    }
    return ScheduleJobFence(function, userData);
}

void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn, int flags)
{
    // Overwriting a fence that is still running would lose the only handle to that work, so it is
    // waited for first. If dependsOn is the same object, it is empty from here on, its work being
    // done.
    SyncFence(fence);
    // Without a job system (tools, tests of other parts) the work runs at once on the caller.
    if (s_MainJobQueue == nullptr)
    {
        function(userData);
        return;
    }
    fence = s_MainJobQueue->ScheduleJob(function, userData, DependencyFor(dependsOn, flags), QueueFlags(flags));
}

void ScheduleDifferentJobsConcurrent(JobFence& fence, const JobDescriptor* jobs, int count, int flags)
{
    ScheduleDifferentJobsConcurrentDepends(fence, jobs, count, JobFence(), flags);
}

void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const JobDescriptor* jobs, int count, const JobFence& dependsOn, int flags)
{
    // Returns before the sync, so with no jobs the fence still stands for its earlier work.
    if (count <= 0)
        return;
    SyncFence(fence);
    if (s_MainJobQueue == nullptr)
    {
        for (int i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
        return;
    }
    fence = s_MainJobQueue->ScheduleDifferentJobs(jobs, count, DependencyFor(dependsOn, flags), QueueFlags(flags));
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combineJob, int flags)
{
    ScheduleJobForEachDepends(fence, function, userData, count, combineJob, JobFence(), flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combineJob, const JobFence& dependsOn, int flags)
{
    SyncFence(fence);
    if (s_MainJobQueue == nullptr)
    {
        for (int i = 0; i < count; ++i)
            function(userData, static_cast<unsigned>(i));
        // Runs after the last item, and also when count is 0.
        if (combineJob != nullptr)
            combineJob(userData);
        return;
    }
    fence = s_MainJobQueue->ScheduleJobForEach(function, userData, count, combineJob, DependencyFor(dependsOn, flags), QueueFlags(flags));
}

void WakeIdleJobWorkers()
{
    if (s_MainJobQueue != nullptr)
        s_MainJobQueue->WakeIdleWorkers();
}

int GetJobQueueThreadCount()
{
    return s_MainJobQueue != nullptr ? s_MainJobQueue->GetThreadCount() : 0;
}

void ExecuteOneJob()
{
    if (s_MainJobQueue != nullptr)
        s_MainJobQueue->ExecuteOneJob();
}

void InitializeJobSystem()
{
    if (s_MainJobQueue != nullptr)
        return;
    s_MainJobQueue = CreateJobQueue("Zelko Job System", "Worker Thread", -1);
    CreateBackgroundJobQueue();
    CreateGlobalJobBatchDispatcher();
}

void StopJobWorkers()
{
    // Jobs still held in the batch must reach the main queue before it shuts down.
    if (JobBatchDispatcher* dispatcher = GetGlobalJobBatchDispatcher())
        dispatcher->KickJobs();
    if (s_MainJobQueue != nullptr)
        s_MainJobQueue->Shutdown(1);
    if (BackgroundJobQueue* background = GetBackgroundJobQueue())
        background->Shutdown();
}

void CleanupJobSystem()
{
    DestroyGlobalJobBatchDispatcher();
    DestroyBackgroundJobQueue();
    JobQueue* queue = s_MainJobQueue;
    // Cleared before the queue is destroyed, so that a call made meanwhile takes the path without
    // a queue instead of using a dying one.
    s_MainJobQueue = nullptr;
    DestroyJobQueue(queue);
}

#pragma once
#include <cstdint>
#include "Runtime/JobSystem/JobSystem.h"

class JobQueue;

// Collects groups that are created but not kicked into one chain and hands the chain to the
// main job queue at once, so that many small schedules cost one wake-up. Fences handed out stay
// valid before and after the kick. Belongs to one thread at a time; not locked.
class JobBatchDispatcher
{
public:
    // flags bit 1 (kScheduleNoDefaultDependency): groups without a dependency get none instead
    // of the queue's default one. maxJobs: kick when this many groups are pending; -1 never;
    // -2 means the queue's worker count (at least 1).
    explicit JobBatchDispatcher(int flags = kScheduleJobsDefault, int32_t maxJobs = -2);
    // Kicks what is pending.
    ~JobBatchDispatcher();

    void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn);
    void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combineJob, const JobFence& dependsOn);
    void KickJobs();
    // One fence that is done when all are.
    void CombineDependencies(JobFence& out, const JobFence* fences, int count);

    int32_t GetPendingJobCount() const { return m_PendingJobs; }

private:
    void Append(JobGroup* group, JobFence& fence);

    JobGroup* m_FirstGroup;
    JobGroup* m_LastGroup;
    JobFence m_DefaultDependency;
    int32_t m_MaxJobs;
    int32_t m_PendingJobs;
};

// The process-wide dispatcher, kicked only explicitly (and by StopJobWorkers); null outside
// InitializeJobSystem..CleanupJobSystem.
JobBatchDispatcher* GetGlobalJobBatchDispatcher();
void CreateGlobalJobBatchDispatcher();
void DestroyGlobalJobBatchDispatcher();

#pragma once
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Memory/MemoryLabels.h"

class AtomicQueue;
class AtomicStack;
class JobQueue;

// A second job queue of 16 low-priority "BackgroundWorker" threads for long-running work, and a
// lock-free list of callbacks for the main thread. Jobs and main-thread callbacks may be queued
// from any thread; ExecuteMainThreadJobs runs on the main thread only.
class BackgroundJobQueue
{
public:
    BackgroundJobQueue();
    // Lets the workers finish queued work; callbacks still queued for the main thread are dropped.
    ~BackgroundJobQueue();

    JobFence ScheduleJob(JobFunc function, void* userData, const JobFence& dependsOn = JobFence(), int flags = kScheduleJobsDefault);
    void ScheduleMainThreadJob(JobFunc function, void* userData);
    // Runs every queued callback, also those queued by a callback during this call.
    void ExecuteMainThreadJobs();
    void Shutdown();
    JobQueue* GetJobQueue() const { return m_Queue; }

private:
    JobQueue* m_Queue;
    AtomicQueue* m_MainThreadJobs;
    AtomicStack* m_FreeNodes;
    MemLabelId m_Label;
};

// Null outside InitializeJobSystem..CleanupJobSystem.
BackgroundJobQueue* GetBackgroundJobQueue();
void CreateBackgroundJobQueue();
void DestroyBackgroundJobQueue();

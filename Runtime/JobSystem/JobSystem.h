#pragma once
#include <cstdint>

struct JobGroup;

typedef void (*JobFunc)(void* userData);
typedef void (*JobForEachFunc)(void* userData, unsigned index);

// A handle to one use of a job group: done when the group is null or the group's version has
// moved past this use. Plain value; copy freely.
struct JobFence
{
    JobFence() : group(nullptr), version(0) {}
    JobFence(JobGroup* g, int32_t v) : group(g), version(v) {}
    bool IsEmpty() const { return group == nullptr; }
    bool operator==(const JobFence& other) const { return group == other.group && version == other.version; }

    JobGroup* group;
    int32_t version;
};

// One job of a group of different jobs.
struct JobDescriptor
{
    JobFunc function;
    void* userData;
};

// Scheduling flags. kScheduleJobsImmediately puts the jobs on the ready stack at once; without
// it the group goes to the pending queue and the next idle worker schedules it.
enum JobScheduleFlags
{
    kScheduleJobsDefault = 0,
    kScheduleJobsImmediately = 1,
    kScheduleNoDefaultDependency = 2
};

// The fence functions use the main job queue and may be called from any thread.
void SyncFence(JobFence& fence);
void WaitForFence(const JobFence& fence);
void SyncFences(const JobFence* fences, int count);
bool IsFenceDone(const JobFence& fence);

void ScheduleJob(JobFence& fence, JobFunc function, void* userData, int flags = kScheduleJobsDefault);
JobFence ScheduleJobFence(JobFunc function, void* userData, int flags = kScheduleJobsDefault);
// Runs the job at once on the calling thread (an empty fence) when the main queue has no worker
// thread, else schedules it there and returns its fence.
JobFence RunOrScheduleJob(JobFunc function, void* userData);
void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn, int flags = kScheduleJobsDefault);
void ScheduleDifferentJobsConcurrent(JobFence& fence, const JobDescriptor* jobs, int count, int flags = kScheduleJobsDefault);
void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const JobDescriptor* jobs, int count, const JobFence& dependsOn, int flags = kScheduleJobsDefault);
// Runs function(userData, i) for i in 0..count - 1, then combineJob(userData) once when given.
void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combineJob = nullptr, int flags = kScheduleJobsDefault);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combineJob, const JobFence& dependsOn, int flags = kScheduleJobsDefault);

// For a thread about to schedule a burst of jobs after a quiet spell: the main queue's workers
// asleep in the kernel start waking now, while it prepares the jobs, and watch for them, instead
// of waking one after another when the jobs come (each kernel wake-up of a sleeping worker takes
// some tens of microseconds here).
void WakeIdleJobWorkers();
int GetJobQueueThreadCount();
// Runs one runnable job (or schedules one pending group) on the calling thread.
void ExecuteOneJob();

// Engine start (after the main thread is recorded) and shutdown, on the main thread.
void InitializeJobSystem();
void StopJobWorkers();
void CleanupJobSystem();

#pragma once
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Threading/Mutex.h"

class JobQueue;

namespace ZelkoEngine
{
namespace CloudWebService
{
// Where a cloud service's producer and dispatcher put their jobs.
class ICloudJobScheduler
{
public:
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // False, and nothing scheduled, while the scheduler is stopped.
    virtual bool ScheduleJob(JobFunc function, void* userData) = 0;
    virtual ~ICloudJobScheduler() {}
};

// A job queue with exactly one worker thread, "Worker Thread": its jobs run one at a time in the
// order they were scheduled. Start and Stop run on the main thread; ScheduleJob on any thread, also
// while Stop runs (a late completion then schedules nothing). Stop waits for the worker, so no job
// runs after it returns. The destructor stops a started scheduler.
class CloudJobScheduler : public ICloudJobScheduler
{
public:
    CloudJobScheduler() = default;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;
    ~CloudJobScheduler() override;

    bool Start() override;
    bool Stop() override;
    bool ScheduleJob(JobFunc function, void* userData) override;

    bool IsStarted() const { return m_Started; }
    // The running queue, null while stopped (the handler's read jobs go to it directly).
    JobQueue* GetQueue() const { return m_Queue; }

private:
    bool m_Started = false;
    JobQueue* m_Queue = nullptr;
    // Guards m_Queue between ScheduleJob on other threads and Stop detaching it.
    Mutex m_QueueLock;
};
}
}

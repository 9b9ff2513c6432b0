/*
 * Checks that the scheduler runs its jobs in order on one named worker and accepts them only
 * between Start and Stop. Each job writes its number and its thread's name into a shared log,
 * which the tests read after Stop or under the lock.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <mutex>
#include <string>
#include <vector>
#include "Modules/CloudWebServices/CloudJobScheduler.h"
#include "Modules/CloudWebServices/Tests/CloudTestSupport.h"
#include "Runtime/JobSystem/JobQueue.h"

using namespace ZelkoEngine::CloudWebService;

namespace
{
struct JobLog
{
    std::mutex lock;
    std::vector<std::pair<int, std::string> > entries;
};

struct LoggedJob
{
    JobLog* log;
    int number;
};

void RecordJob(void* data)
{
    LoggedJob* job = static_cast<LoggedJob*>(data);
    char name[32] = {};
    // The name is read inside the job, so it is that of the thread which ran it, not of the test's
    // thread.
    pthread_getname_np(pthread_self(), name, sizeof(name));
    std::lock_guard<std::mutex> guard(job->log->lock);
    job->log->entries.emplace_back(job->number, name);
}
}

TEST(CloudJobScheduler, StartsAndStopsOnceAndRunsJobsInOrderOnItsWorker)
{
    CloudJobScheduler scheduler;
    EXPECT_FALSE(scheduler.Stop());
    ASSERT_TRUE(scheduler.Start());
    JobQueue* queue = scheduler.GetQueue();
    // An assertion that ends the test, since the next line dereferences the queue.
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->GetThreadCount(), 1);
    // A second start leaves the running queue alone.
    EXPECT_FALSE(scheduler.Start());
    EXPECT_EQ(scheduler.GetQueue(), queue);

    JobLog log;
    // The jobs are passed by address, so this array and the log must live until Stop has returned.
    LoggedJob jobs[] = {{&log, 1}, {&log, 2}, {&log, 3}};
    for (LoggedJob& job : jobs)
        EXPECT_TRUE(scheduler.ScheduleJob(&RecordJob, &job));
    // Stopping waits for the worker: every job scheduled before has run.
    EXPECT_TRUE(scheduler.Stop());
    EXPECT_FALSE(scheduler.Stop());
    // Read without the lock, because no worker is left to write after Stop.
    ASSERT_EQ(log.entries.size(), 3u);
    for (size_t i = 0; i < log.entries.size(); ++i)
    {
        EXPECT_EQ(log.entries[i].first, int(i + 1));
        EXPECT_EQ(log.entries[i].second, "Worker Thread");
    }
}

TEST(CloudJobScheduler, AStoppedSchedulerTakesNoJob)
{
    CloudJobScheduler scheduler;
    JobLog log;
    LoggedJob job = {&log, 1};
    EXPECT_FALSE(scheduler.ScheduleJob(&RecordJob, &job));
    ASSERT_TRUE(scheduler.Start());
    ASSERT_TRUE(scheduler.Stop());
    EXPECT_FALSE(scheduler.ScheduleJob(&RecordJob, &job));
    // It starts again after a stop, and its destructor stops it.
    ASSERT_TRUE(scheduler.Start());
    EXPECT_TRUE(scheduler.ScheduleJob(&RecordJob, &job));
    // The scheduler was declared first and is destroyed last, so the entry has to be seen here
    // before the log and the job go out of scope.
    EXPECT_TRUE(WaitForCloud([&] {
        std::lock_guard<std::mutex> guard(log.lock);
        return log.entries.size() == 1;
    }));
}

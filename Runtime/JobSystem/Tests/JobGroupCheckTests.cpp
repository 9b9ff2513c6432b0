#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <string>
#include "Runtime/JobSystem/JobGroupCheck.h"
#include "Runtime/JobSystem/JobQueue.h"
#include "Runtime/Logging/EngineAsserts.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Threading/Thread.h"

namespace
{
void Nothing(void*) {}

// A created group of three instances with a combine job, as the queue builds one before it is
// scheduled.
struct CreatedGroup
{
    JobGroup group{};
    JobInstance jobs[3]{};
    JobFence fence{};

    CreatedGroup()
    {
        for (int i = 0; i < 3; ++i)
        {
            jobs[i].group = &group;
            jobs[i].next = i < 2 ? &jobs[i + 1] : nullptr;
        }
        group.state.pointer = &jobs[0];
        group.state.version = 6;
        group.lastJob = &jobs[2];
        group.combineJob = &Nothing;
        group.remaining.store(4);
    }
};
}

// Each broken rule of a created group is found and named; restored, the group passes again.
TEST(JobGroupCheck, NamesEachBrokenRuleOfACreatedGroup)
{
    CreatedGroup made;
    JobGroup& group = made.group;
    JobInstance other{};
    struct Case
    {
        const char* name;
        std::function<void(bool)> breakOrRestore; // true breaks, false restores
        const char* rule;
    };
    Case cases[] = {
        {"scheduled version", [&](bool on) { group.state.version = on ? 7 : 6; }, "version 7 is odd"},
        {"default dependency", [&](bool on) { group.isDefaultDependency = on; }, "no-dependency group"},
        {"count for the combine job", [&](bool on) { group.remaining.store(on ? 0u : 4u); }, "no count is kept for it"},
        {"too few counted", [&](bool on) { group.remaining.store(on ? 3u : 4u); }, "more than 2 instances listed, 2 counted"},
        {"too many counted", [&](bool on) { group.remaining.store(on ? 5u : 4u); }, "3 instances listed, 4 counted"},
        {"loop in the list", [&](bool on) { made.jobs[2].next = on ? &made.jobs[0] : nullptr; }, "more than 3 instances"},
        {"instance of another group", [&](bool on) { made.jobs[1].group = on ? nullptr : &group; }, "instance 1 names another group"},
        {"last job", [&](bool on) { group.lastJob = on ? &other : &made.jobs[2]; }, "does not end at the group's last job"},
        {"dependency array", [&](bool on) { group.dependencyCount = on ? 2u : 0u; }, "2 dependencies counted, the array is missing"},
        {"dependency count", [&](bool on) { group.dependencies = on ? &made.fence : nullptr; }, "0 dependencies counted, the array is set"},
        {"chunk share", [&](bool on) { group.indexCount = on ? 10u : 0u; }, "10 indices to hand out in shares of 0"},
        {"shares without indices", [&](bool on) { group.indexShares = on ? 4u : 0u; }, "shares of 4 but no indices"},
        {"index handed out", [&](bool on) { group.nextIndex.store(on ? 3u : 0u); }, "index 3 is handed out"},
        {"main thread's part", [&](bool on) { group.mainThreadTakesPart.store(on); }, "main thread takes part before"},
    };
    for (Case& k : cases)
    {
        core::string problem;
        ASSERT_TRUE(ValidateCreatedJobGroup(group, problem)) << k.name << ": " << problem.c_str();
        k.breakOrRestore(true);
        EXPECT_FALSE(ValidateCreatedJobGroup(group, problem)) << k.name;
        EXPECT_NE(std::string(problem.c_str()).find(k.rule), std::string::npos) << k.name << ": " << problem.c_str();
        {
            // The check the queue runs before scheduling reports it as an assertion.
            LogCapture log;
            CheckJobGroupBeforeScheduling(group);
            EXPECT_EQ(CountOccurrences(log.Text(), "The job group is inconsistent: "), EngineChecksAsserts() ? 1 : 0) << k.name << ": " << log.Text();
        }
        k.breakOrRestore(false);
    }
}

// The groups the queue builds pass the check as it schedules them: nothing is asserted.
TEST(JobGroupCheck, TheQueuesOwnGroupsPass)
{
    SetCurrentThreadAsMainThread();
    JobQueue* queue = CreateJobQueue("Check Queue", "CheckWorker", 2, 32768);
    LogCapture log;
    std::atomic<int> ran{0};
    JobFunc count = [](void* data) { static_cast<std::atomic<int>*>(data)->fetch_add(1); };
    JobForEachFunc countIndex = [](void* data, unsigned) { static_cast<std::atomic<int>*>(data)->fetch_add(1); };
    const JobFence single = queue->ScheduleJob(count, &ran, queue->GetDefaultDependency(), kScheduleJobsDefault);
    const JobFence forEach = queue->ScheduleJobForEach(countIndex, &ran, 20, count, single, kScheduleJobsImmediately);
    JobGroup* batch = queue->CreateSingleBatchGroup(count, &ran, forEach);
    const JobFence batchFence = queue->GetFence(batch);
    queue->ScheduleGroups(batch, batch);
    const JobFence all[] = {single, forEach, batchFence};
    const JobFence joined = queue->ScheduleDependencies(all, 3, count, &ran);
    queue->WaitForJobGroup(joined.group, joined.version);
    EXPECT_EQ(ran.load(), 1 + 20 + 1 + 1 + 1);
    EXPECT_EQ(log.Text(), "");
    queue->Shutdown(2);
    DestroyJobQueue(queue);
}

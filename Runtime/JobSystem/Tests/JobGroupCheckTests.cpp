/*
 * Tests the consistency checks for job groups, alone and linked into a chain. Hand-built groups
 * start out valid; each case breaks one thing through a closure, compares the reported problem
 * with the expected text, and restores the valid state for the next case. The validating functions
 * return the result and a message, while the checks used before scheduling report it in the log,
 * which is captured to count the reports. A further test schedules groups on a real queue and
 * expects an empty log.
 */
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

    // The pointers set here lead to the object's own members, so a copy would still point into the
    // original; the tests build these objects in place.
    CreatedGroup()
    {
        for (int i = 0; i < 3; ++i)
        {
            jobs[i].group = &group;
            jobs[i].next = i < 2 ? &jobs[i + 1] : nullptr;
        }
        group.state.pointer = &jobs[0];
        // An even version marks a group that is created but not yet scheduled; the first case sets
        // 7 to break this.
        group.state.version = 6;
        group.lastJob = &jobs[2];
        group.combineJob = &Nothing;
        // Three instances and one more for the combine job.
        group.remaining.store(4);
    }
};
}

// Each broken rule of a created group is found and named; restored, the group passes again.
TEST(JobGroupCheck, NamesEachBrokenRuleOfACreatedGroup)
{
    CreatedGroup made;
    JobGroup& group = made.group;
    // An instance outside the list, for the case where lastJob points at something the list does
    // not reach.
    JobInstance other{};
    struct Case
    {
        const char* name;
        std::function<void(bool)> breakOrRestore; // true breaks, false restores
        const char* rule;
    };
    // The counts in the messages leave out the combine job's share: with 3 remaining, 2 instances
    // are counted and a third is found in the list. In the loop case the walk has to stop by the
    // count, since the list no longer ends.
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
        // Passing here also shows that the case before put everything back.
        ASSERT_TRUE(ValidateCreatedJobGroup(group, problem)) << k.name << ": " << problem.c_str();
        k.breakOrRestore(true);
        EXPECT_FALSE(ValidateCreatedJobGroup(group, problem)) << k.name;
        EXPECT_NE(std::string(problem.c_str()).find(k.rule), std::string::npos) << k.name << ": " << problem.c_str();
        {
            // The check the queue runs before scheduling reports it as an assertion.
            LogCapture log;
            CheckJobGroupBeforeScheduling(group);
            // The report is an assertion, so none is expected where the engine's asserts are off.
            // The capture lives in this block and sees one case only.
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
    // Captured from before the first job is scheduled, so that a report about any of the groups
    // would be seen.
    LogCapture log;
    std::atomic<int> ran{0};
    JobFunc count = [](void* data) { static_cast<std::atomic<int>*>(data)->fetch_add(1); };
    JobForEachFunc countIndex = [](void* data, unsigned) { static_cast<std::atomic<int>*>(data)->fetch_add(1); };
    const JobFence single = queue->ScheduleJob(count, &ran, queue->GetDefaultDependency(), kScheduleJobsDefault);
    const JobFence forEach = queue->ScheduleJobForEach(countIndex, &ran, 20, count, single, kScheduleJobsImmediately);
    JobGroup* batch = queue->CreateSingleBatchGroup(count, &ran, forEach);
    // Taken before scheduling: once scheduled, the group may finish at any moment and its version
    // move on.
    const JobFence batchFence = queue->GetFence(batch);
    // A chain of one group, which is both the first and the last.
    queue->ScheduleGroups(batch, batch);
    const JobFence all[] = {single, forEach, batchFence};
    const JobFence joined = queue->ScheduleDependencies(all, 3, count, &ran);
    queue->WaitForJobGroup(joined.group, joined.version);
    // The single job, twenty items and their combine job, the batch job and the joining group's
    // combine job make 24. Waiting for the joined group is enough, as it depends on all the
    // others.
    EXPECT_EQ(ran.load(), 1 + 20 + 1 + 1 + 1);
    EXPECT_EQ(log.Text(), "");
    queue->Shutdown(2);
    DestroyJobQueue(queue);
}

// Each broken link or wait of a chain of created groups (a batch) is found and named; restored,
// the chain passes again. Waits for an earlier group's run or for a finished run of a later group
// are sound.
TEST(JobGroupCheck, NamesEachBrokenLinkAndWaitOfAChain)
{
    CreatedGroup made[3];
    JobGroupNode nodes[3]{};
    JobGroup* groups[3];
    for (int i = 0; i < 3; ++i)
    {
        groups[i] = &made[i].group;
        nodes[i].data[0] = groups[i];
        nodes[i].next = i < 2 ? &nodes[i + 1] : nullptr;
        // The link goes both ways: the node names the group and the group points to its node.
        groups[i]->node = &nodes[i];
    }
    // The fence of a created group's coming run (version 6 + 2), and of a run already done.
    auto coming = [](JobGroup* group) { return JobFence(group, 8); };
    auto done = [](JobGroup* group) { return JobFence(group, 6); };
    // The group stores only a pointer to its dependency array, so the fence must live outside the
    // closure that sets it.
    JobFence own[1];
    // These three are the arguments of the check. The closures hold them by reference, so a case
    // can change what is passed as well as the groups themselves.
    JobGroup* first = groups[0];
    JobGroup* last = groups[2];
    int32_t count = 3;
    struct Case
    {
        const char* name;
        std::function<void(bool)> breakOrRestore; // true breaks, false restores
        const char* rule;                         // null: the change is sound
    };
    // The chain ends at the last group given, not at a null link: the first group alone is sound
    // although its node still links on. With the loop, the walk goes from node 1 back to node 0
    // without meeting the last group, and the count of 3 ends it.
    Case cases[] = {
        {"too few counted", [&](bool on) { count = on ? 2 : 3; }, "more than 2 groups linked before the last one, 2 counted"},
        {"too many counted", [&](bool on) { count = on ? 4 : 3; }, "3 groups linked up to the last one, 4 counted"},
        {"a chain of the first group alone", [&](bool on) { last = on ? groups[0] : groups[2]; count = on ? 1 : 3; }, nullptr},
        {"a chain that stops early", [&](bool on) { nodes[1].next = on ? nullptr : &nodes[2]; }, "the chain ends after 2 groups without reaching the last one"},
        {"a loop in the chain", [&](bool on) { nodes[1].next = on ? &nodes[0] : &nodes[2]; }, "more than 3 groups linked"},
        {"a node naming another group", [&](bool on) { nodes[1].data[0] = on ? groups[2] : groups[1]; }, "node 1 of the chain does not name"},
        {"a last group without a first", [&](bool on) { first = on ? nullptr : groups[0]; }, "with no first and a last group"},
        {"a wait for its own run", [&](bool on) { groups[1]->dependency = on ? coming(groups[1]) : JobFence(); }, "group 1 waits for its own run"},
        {"a wait for a later run", [&](bool on) { groups[0]->dependency = on ? coming(groups[2]) : JobFence(); },
         "group 0 waits for the run of group 2, which comes later"},
        {"an instance's wait for a later run",
         [&](bool on) {
             // The same rule as in the case before, but the wait is in the dependency array
             // instead of the group's single dependency.
             own[0] = coming(groups[2]);
             groups[1]->dependencies = on ? own : nullptr;
             groups[1]->dependencyCount = on ? 1u : 0u;
         },
         "group 1 waits for the run of group 2"},
        {"a wait for an earlier run", [&](bool on) { groups[2]->dependency = on ? coming(groups[0]) : JobFence(); }, nullptr},
        {"a wait for a later group's finished run", [&](bool on) { groups[0]->dependency = on ? done(groups[2]) : JobFence(); }, nullptr},
    };
    for (Case& k : cases)
    {
        // Adds the case's name to a failure in this round.
        SCOPED_TRACE(k.name);
        core::string problem;
        ASSERT_TRUE(ValidateJobGroupChain(first, last, count, problem)) << problem.c_str();
        k.breakOrRestore(true);
        // A case without a rule is a sound change, so the check must still pass after it.
        EXPECT_EQ(ValidateJobGroupChain(first, last, count, problem), k.rule == nullptr) << problem.c_str();
        if (k.rule != nullptr)
        {
            EXPECT_NE(std::string(problem.c_str()).find(k.rule), std::string::npos) << problem.c_str();
        }
        {
            LogCapture log;
            CheckJobGroupChainBeforeScheduling(first, last, count);
            // One report for a broken chain where asserts are on; none for a sound change or with
            // asserts off.
            EXPECT_EQ(CountOccurrences(log.Text(), "The job graph is inconsistent: "), k.rule != nullptr && EngineChecksAsserts() ? 1 : 0) << log.Text();
        }
        k.breakOrRestore(false);
    }
    core::string problem;
    // No first, no last and a count of 0 agree with each other, unlike the case above with a last
    // group but no first.
    EXPECT_TRUE(ValidateJobGroupChain(nullptr, nullptr, 0, problem)) << "an empty chain";
}

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>
#include "Runtime/JobSystem/JobQueue.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/JobSystem/Tests/CountingJob.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Threading/Thread.h"

namespace
{
// The main queue with a chosen number of processors (workers = processors - 1, at least 1).
class JobSystemTest : public ::testing::Test
{
protected:
    void StartWithProcessors(int processors)
    {
        SetCurrentThreadAsMainThread();
        SetProcessorCountOverride(processors);
        InitializeJobSystem();
    }
    void SetUp() override { StartWithProcessors(4); }
    void TearDown() override
    {
        StopJobWorkers();
        CleanupJobSystem();
        SetProcessorCountOverride(0);
    }
};

class SingleWorkerJobSystemTest : public JobSystemTest
{
protected:
    void SetUp() override { StartWithProcessors(2); }
};

struct ForEachRecord
{
    std::atomic<int> hits[64];
    std::atomic<int> done;
    std::atomic<int> combines;
    std::atomic<int> doneSeenByCombine;
    static void Run(void* data, unsigned index)
    {
        ForEachRecord* record = static_cast<ForEachRecord*>(data);
        record->hits[index].fetch_add(1);
        record->done.fetch_add(1);
    }
    static void Combine(void* data)
    {
        ForEachRecord* record = static_cast<ForEachRecord*>(data);
        record->combines.fetch_add(1);
        record->doneSeenByCombine.store(record->done.load());
    }
    void Clear()
    {
        for (auto& hit : hits)
            hit.store(0);
        done.store(0);
        combines.store(0);
        doneSeenByCombine.store(-1);
    }
};
}

TEST(JobQueueWorkers, CountFollowsProcessorsWithinLimits)
{
    struct Case { int processors; int requested; int workers; };
    const Case cases[] = { {1, -1, 1}, {2, -1, 1}, {4, -1, 3}, {200, -1, 128}, {4, 0, 1}, {4, 500, 128}, {4, 16, 16} };
    for (const Case& c : cases)
    {
        SetProcessorCountOverride(c.processors);
        EXPECT_EQ(CalculateJobQueueWorkerCount(c.requested), c.workers) << c.processors << " " << c.requested;
    }
    SetProcessorCountOverride(0);
    EXPECT_GE(GetProcessorCount(), 1);
}

TEST_F(JobSystemTest, EmptyFencesAreDoneAndCountZeroDoesNothing)
{
    EXPECT_EQ(GetJobQueueThreadCount(), 3);
    EXPECT_STREQ(GetJobQueue()->GetName(), "Zelko Job System");
    EXPECT_STREQ(GetJobQueue()->GetThreadName(), "Worker Thread");
    JobFence empty;
    EXPECT_TRUE(IsFenceDone(empty));
    SyncFence(empty);
    SyncFences(nullptr, 0);
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, nullptr, 0);
    EXPECT_TRUE(fence.IsEmpty());
    // The default dependency stands for "none": waiting on it returns at once.
    WaitForFence(GetJobQueue()->GetDefaultDependency());
    EXPECT_TRUE(IsFenceDone(GetJobQueue()->GetDefaultDependency()));
}

TEST_F(JobSystemTest, ForEachRunsEveryIndexOnceThenCombineOnce)
{
    ForEachRecord record;
    for (int round = 0; round < 200; ++round)
    {
        int count = 1 + round % 64;
        record.Clear();
        JobFence fence;
        ScheduleJobForEach(fence, &ForEachRecord::Run, &record, count, &ForEachRecord::Combine, round % 2);
        SyncFence(fence);
        EXPECT_TRUE(fence.IsEmpty());
        ASSERT_EQ(record.combines.load(), 1) << round;
        ASSERT_EQ(record.doneSeenByCombine.load(), count) << round;
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(record.hits[i].load(), i < count ? 1 : 0) << round << " " << i;
    }
    // Nothing to iterate: the combine step still runs once.
    record.Clear();
    JobFence fence;
    ScheduleJobForEach(fence, &ForEachRecord::Run, &record, 0, &ForEachRecord::Combine);
    SyncFence(fence);
    EXPECT_EQ(record.combines.load(), 1);
}

TEST_F(JobSystemTest, ForEachOverManyIndicesRunsEachOnceWhateverTheChunking)
{
    struct Hits
    {
        std::vector<std::atomic<uint8_t>> counts;
        std::atomic<int> combines{ 0 };
        explicit Hits(size_t n) : counts(n) {}
        static void Run(void* data, unsigned index) { static_cast<Hits*>(data)->counts[index].fetch_add(1); }
        static void Combine(void* data) { static_cast<Hits*>(data)->combines.fetch_add(1); }
    };
    // Counts below, at and above the thread count, and ones that leave a short last chunk.
    const int counts[] = { 2, 4, 5, 31, 1000, 65537, 200003 };
    for (int count : counts)
    {
        Hits hits(static_cast<size_t>(count));
        for (auto& hit : hits.counts)
            hit.store(0);
        JobFence fence;
        ScheduleJobForEach(fence, &Hits::Run, &hits, count, &Hits::Combine);
        SyncFence(fence);
        int wrong = 0;
        for (auto& hit : hits.counts)
            wrong += hit.load() != 1;
        EXPECT_EQ(wrong, 0) << count;
        EXPECT_EQ(hits.combines.load(), 1) << count;
    }
}

// The main thread that waits for a for-each takes part in it. With a combine job it is left the
// last index, so that it runs the combine job itself; without one the workers take the last
// indices too, and the main thread that runs out while a worker still runs one waits for that
// worker and returns once every index has run. A for-each waited for by another thread leaves
// the main thread out.
TEST_F(JobSystemTest, ForEachWaitedForByTheMainThreadLeavesItTheLastIndexOnlyWithACombine)
{
    const int kCount = 400;
    struct Record
    {
        std::atomic<int> hits[400];
        std::atomic<bool> ranOnMain[400];
        std::atomic<int> done{ 0 };
        // Workers hold their first index until the main thread has run one, so that it takes
        // part whatever the timing; the main thread is slow at its indices, so that the workers,
        // left to themselves, take the last one. Without a combine job the worker that does
        // holds it until every other index is done: the main thread then runs out first.
        bool mainTakesPart = false;
        bool withCombine = false;
        std::atomic<bool> mainRan{ false };
        std::atomic<int> combines{ 0 };
        std::atomic<bool> combinedOnMain{ false };
        JobFence fence;
        static void Run(void* data, unsigned index)
        {
            Record* record = static_cast<Record*>(data);
            if (IsMainThread())
            {
                record->ranOnMain[index].store(true);
                record->mainRan.store(true);
                Thread::Sleep(0.0002);
            }
            else
            {
                while (record->mainTakesPart && !record->mainRan.load())
                    Thread::Sleep(0.0001);
                // The last index ends its chunk: the indices before it in the chunk are done.
                while (!record->withCombine && index == kCount - 1 && record->done.load() != kCount - 1)
                    Thread::Sleep(0.0001);
            }
            record->hits[index].fetch_add(1);
            record->done.fetch_add(1);
        }
        static void Combine(void* data)
        {
            Record* record = static_cast<Record*>(data);
            record->combinedOnMain.store(IsMainThread());
            record->combines.fetch_add(1);
        }
        static void* Wait(void* data)
        {
            Record* record = static_cast<Record*>(data);
            WaitForFence(record->fence);
            return nullptr;
        }
    };
    for (bool withCombine : { true, false })
    {
        for (bool mainWaits : { true, false })
        {
            for (int flags : { kScheduleJobsDefault, kScheduleJobsImmediately })
            {
                Record record;
                for (int i = 0; i < kCount; ++i)
                {
                    record.hits[i].store(0);
                    record.ranOnMain[i].store(false);
                }
                record.mainTakesPart = mainWaits;
                record.withCombine = withCombine;
                ScheduleJobForEach(record.fence, &Record::Run, &record, kCount, withCombine ? &Record::Combine : nullptr, flags);
                if (mainWaits)
                {
                    WaitForFence(record.fence);
                }
                else
                {
                    Thread waiter;
                    waiter.Run(&Record::Wait, &record);
                    waiter.WaitForExit();
                }
                const std::string what = std::to_string(withCombine) + " " + std::to_string(mainWaits) + " " + std::to_string(flags);
                EXPECT_TRUE(IsFenceDone(record.fence)) << what;
                EXPECT_EQ(record.done.load(), kCount) << what;
                int wrong = 0;
                int onMain = 0;
                for (int i = 0; i < kCount; ++i)
                {
                    wrong += record.hits[i].load() != 1;
                    onMain += record.ranOnMain[i].load();
                }
                EXPECT_EQ(wrong, 0) << what;
                EXPECT_EQ(onMain > 0, mainWaits) << what;
                if (withCombine)
                {
                    EXPECT_EQ(record.ranOnMain[kCount - 1].load(), mainWaits) << what;
                    EXPECT_EQ(record.combines.load(), 1) << what;
                    EXPECT_EQ(record.combinedOnMain.load(), mainWaits) << what;
                }
            }
        }
    }
}

TEST_F(JobSystemTest, DependencyGroupWaitsOnlyForFencesNotYetDone)
{
    struct Gate
    {
        std::atomic<bool> started{ false };
        std::atomic<bool> open{ false };
        static void Wait(void* data)
        {
            Gate* gate = static_cast<Gate*>(data);
            gate->started.store(true);
            while (!gate->open.load())
                Thread::Sleep(0.0001);
        }
    };
    std::atomic<int> counter(0);
    JobFence done = ScheduleJobFence(&Increment, &counter);
    WaitForFence(done);
    Gate gate;
    JobFence held = ScheduleJobFence(&Gate::Wait, &gate, kScheduleJobsImmediately);
    // Held on a worker: this thread, running queued jobs while it waits below, must not be the
    // one that picks up the gate job, or nobody would open the gate.
    while (!gate.started.load())
        Thread::Sleep(0.0001);

    JobQueue* queue = GetJobQueue();
    const JobFence allDone[] = { done, done, JobFence(), queue->GetDefaultDependency() };
    JobFence nothingToWaitFor = queue->ScheduleDependencies(allDone, 4);
    EXPECT_FALSE(nothingToWaitFor.IsEmpty());
    SyncFence(nothingToWaitFor);

    const JobFence mixed[] = { done, held, done };
    JobFence combined = queue->ScheduleDependencies(mixed, 3);
    // The held job cannot finish while its gate is shut, so neither can the group.
    EXPECT_FALSE(IsFenceDone(combined));
    gate.open.store(true);
    SyncFence(combined);
    EXPECT_TRUE(IsFenceDone(held));
    EXPECT_EQ(counter.load(), 1);
}

TEST_F(JobSystemTest, DependencyChainsRunInOrder)
{
    struct Link
    {
        std::atomic<int>* next;
        int index;
        std::atomic<int>* faults;
        static void Run(void* data)
        {
            Link* link = static_cast<Link*>(data);
            if (link->next->load() != link->index)
                link->faults->fetch_add(1);
            link->next->store(link->index + 1);
        }
    };
    const int kChains = 4;
    const int kLength = 150;
    std::vector<std::atomic<int>> next(kChains);
    std::atomic<int> faults(0);
    std::vector<Link> links(kChains * kLength);
    std::vector<JobFence> tails(kChains);
    for (int c = 0; c < kChains; ++c)
        next[c].store(0);
    // Interleave the chains so that workers always have several to pick from.
    for (int i = 0; i < kLength; ++i)
    {
        for (int c = 0; c < kChains; ++c)
        {
            Link& link = links[c * kLength + i];
            link = Link{ &next[c], i, &faults };
            JobFence fence;
            ScheduleJobDepends(fence, &Link::Run, &link, tails[c], (i + c) % 2);
            tails[c] = fence;
        }
    }
    SyncFences(tails.data(), kChains);
    for (int c = 0; c < kChains; ++c)
    {
        EXPECT_TRUE(IsFenceDone(tails[c]));
        EXPECT_EQ(next[c].load(), kLength);
    }
    EXPECT_EQ(faults.load(), 0);
}

TEST_F(JobSystemTest, DependencyOnGroupNotYetKickedRunsAfterIt)
{
    struct Order
    {
        std::atomic<int> step;
        int firstSaw = -1;
        int secondSaw = -1;
        static void First(void* data) { Order* o = static_cast<Order*>(data); o->firstSaw = o->step.fetch_add(1); }
        static void Second(void* data) { Order* o = static_cast<Order*>(data); o->secondSaw = o->step.fetch_add(1); }
    };
    Order order;
    order.step.store(0);
    JobQueue* queue = GetJobQueue();
    JobGroup* pending = queue->CreateSingleBatchGroup(&Order::First, &order, queue->GetDefaultDependency());
    JobFence pendingFence = queue->GetFence(pending);
    JobFence dependent;
    ScheduleJobDepends(dependent, &Order::Second, &order, pendingFence, kScheduleJobsDefault);
    // Whoever releases the dependent job (a worker, or this thread waiting for it) takes the
    // pending group's job first.
    SyncFence(dependent);
    EXPECT_EQ(order.firstSaw, 0);
    EXPECT_EQ(order.secondSaw, 1);
    EXPECT_TRUE(IsFenceDone(pendingFence));
    // Kicking it afterwards only drops the batch's reference, and is no broken group.
    {
        LogCapture log;
        queue->ScheduleGroups(pending, pending);
        EXPECT_EQ(CountOccurrences(log.Text(), "The job group is inconsistent"), 0) << log.Text();
    }
    WaitForFence(pendingFence);
    EXPECT_EQ(order.step.load(), 2);
}

TEST_F(SingleWorkerJobSystemTest, MainThreadRunsQueuedJobsWhileItWaits)
{
    struct Shared
    {
        std::atomic<bool> blockerStarted;
        std::atomic<int> smallDone;
        std::atomic<int> smallOnMain;
        int smallCount;
        static void Blocker(void* data)
        {
            Shared* shared = static_cast<Shared*>(data);
            shared->blockerStarted.store(true);
            while (shared->smallDone.load() < shared->smallCount)
                Thread::Sleep(0.0001);
        }
        static void Small(void* data)
        {
            Shared* shared = static_cast<Shared*>(data);
            if (IsMainThread())
                shared->smallOnMain.fetch_add(1);
            shared->smallDone.fetch_add(1);
        }
    };
    ASSERT_EQ(GetJobQueueThreadCount(), 1);
    Shared shared;
    shared.blockerStarted.store(false);
    shared.smallDone.store(0);
    shared.smallOnMain.store(0);
    shared.smallCount = 20;
    JobFence blocker;
    ScheduleJob(blocker, &Shared::Blocker, &shared, kScheduleJobsImmediately);
    while (!shared.blockerStarted.load())
        Thread::Sleep(0.0001);
    std::vector<JobFence> small(shared.smallCount);
    for (JobFence& fence : small)
        ScheduleJob(fence, &Shared::Small, &shared, kScheduleJobsImmediately);
    // The only worker is held until every small job ran, so only the waiting main thread can run them.
    SyncFence(blocker);
    EXPECT_EQ(shared.smallOnMain.load(), shared.smallCount);
    SyncFences(small.data(), static_cast<int>(small.size()));
}

// The waiting thread runs the queued jobs before it builds its wait, and the wait then covers
// only the fences still open: the one held on a worker among them must still be waited for.
TEST_F(JobSystemTest, SyncFencesOverQueuedAndRunningJobsReturnsOnlyWhenAllAreDone)
{
    struct Shared
    {
        std::atomic<bool> heldStarted{ false };
        std::atomic<bool> open{ false };
        std::atomic<bool> heldFinished{ false };
        std::atomic<int> smallDone{ 0 };
        int smallCount = 0;
        static void Held(void* data)
        {
            Shared* shared = static_cast<Shared*>(data);
            shared->heldStarted.store(true);
            while (!shared->open.load())
                Thread::Sleep(0.0001);
            shared->heldFinished.store(true);
        }
        static void Small(void* data)
        {
            static_cast<Shared*>(data)->smallDone.fetch_add(1);
        }
        // Opens the gate once every small job has run, from a thread that is not waiting.
        static void* Opener(void* data)
        {
            Shared* shared = static_cast<Shared*>(data);
            while (shared->smallDone.load() < shared->smallCount)
                Thread::Sleep(0.0001);
            shared->open.store(true);
            return nullptr;
        }
    };
    for (int flags : { kScheduleJobsDefault, kScheduleJobsImmediately })
    {
        Shared shared;
        shared.smallCount = 200;
        std::vector<JobFence> fences(shared.smallCount + 1);
        ScheduleJob(fences[shared.smallCount / 2], &Shared::Held, &shared, kScheduleJobsImmediately);
        while (!shared.heldStarted.load())
            Thread::Sleep(0.0001);
        for (int i = 0; i <= shared.smallCount; ++i)
        {
            if (i != shared.smallCount / 2)
                ScheduleJob(fences[i], &Shared::Small, &shared, flags);
        }
        Thread opener;
        opener.Run(&Shared::Opener, &shared);
        SyncFences(fences.data(), static_cast<int>(fences.size()));
        EXPECT_TRUE(shared.heldFinished.load()) << flags;
        EXPECT_EQ(shared.smallDone.load(), shared.smallCount) << flags;
        for (const JobFence& fence : fences)
            EXPECT_TRUE(IsFenceDone(fence)) << flags;
        opener.WaitForExit();
    }
}

// Idle workers first watch the queues, then block; a job scheduled in either state, or while
// they take signals left over from watching, is run without anyone waiting on its fence. A
// wake-up lost on the way would leave a job queued here until the deadline.
TEST(JobQueueWorkers, EveryJobIsTakenUpWhetherWorkersWatchOrSleep)
{
    SetCurrentThreadAsMainThread();
    const uint32_t spinCases[] = { 0, 30, 10000000 };
    for (uint32_t spin : spinCases)
    {
        JobQueue* queue = CreateJobQueue("Test Queue", "TestWorker", 3, 32768, spin);
        std::atomic<int> counter(0);
        int scheduled = 0;
        for (int round = 0; round < 60; ++round)
        {
            // Bursts of one to four jobs, with pauses that leave the workers busy, watching, or
            // (past the watch time) asleep when the next burst comes.
            const int burst = 1 + round % 4;
            for (int i = 0; i < burst; ++i)
                queue->ScheduleJob(&Increment, &counter, queue->GetDefaultDependency(), round % 2 == 0 ? kScheduleJobsDefault : kScheduleJobsImmediately);
            scheduled += burst;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (counter.load() < scheduled && std::chrono::steady_clock::now() < deadline)
                Thread::Sleep(0.00005);
            ASSERT_EQ(counter.load(), scheduled) << "spin " << spin << " round " << round;
            if (round % 3 == 2)
                Thread::Sleep(0.0002);
        }
        queue->Shutdown(1);
        DestroyJobQueue(queue);
    }
}

TEST_F(JobSystemTest, FenceOfARecycledGroupReadsDone)
{
    struct Gate
    {
        std::atomic<int> started;
        std::atomic<bool> open;
        static void Wait(void* data)
        {
            Gate* gate = static_cast<Gate*>(data);
            gate->started.fetch_add(1);
            while (!gate->open.load())
                Thread::Sleep(0.0001);
        }
    };
    Gate gate;
    gate.started.store(0);
    gate.open.store(false);
    // Every worker held in a gate job: from here on only this thread runs jobs and touches the
    // group pool, so the reuse below is certain rather than a race with the workers.
    const int workers = GetJobQueueThreadCount();
    std::vector<JobFence> gates(workers);
    for (JobFence& fence : gates)
        ScheduleJob(fence, &Gate::Wait, &gate, kScheduleJobsImmediately);
    while (gate.started.load() < workers)
        Thread::Sleep(0.0001);

    std::atomic<int> counter(0);
    JobFence first = ScheduleJobFence(&Increment, &counter, kScheduleJobsImmediately);
    const JobFence copy = first;
    // This thread runs the job itself and, being the last to touch the group, recycles it
    // before the sync returns; the next group comes from the top of the pool.
    SyncFence(first);
    JobFence reuse = ScheduleJobFence(&Increment, &counter, kScheduleJobsImmediately);
    const bool reused = reuse.group == copy.group;
    const bool copyDone = IsFenceDone(copy);
    const bool reuseDone = IsFenceDone(reuse);
    // Open the gate before any verdict: held jobs must finish or the workers never stop.
    gate.open.store(true);
    EXPECT_TRUE(reused);
    EXPECT_NE(reuse.version, copy.version);
    EXPECT_TRUE(copyDone);
    EXPECT_FALSE(reuseDone);
    SyncFence(reuse);
    SyncFences(gates.data(), workers);
    EXPECT_TRUE(IsFenceDone(copy));
    EXPECT_EQ(counter.load(), 2);
}

TEST_F(JobSystemTest, ManyProducersSchedulingAtOnceRunEveryJobOnce)
{
    // Worker threads and the main thread schedule and wait at the same time.
    struct Producer
    {
        std::atomic<int>* hits;
        int base;
        static void Spawn(void* data)
        {
            Producer* producer = static_cast<Producer*>(data);
            JobDescriptor jobs[8];
            for (int i = 0; i < 8; ++i)
                jobs[i] = JobDescriptor{ &Increment, &producer->hits[producer->base + i] };
            JobFence fence;
            ScheduleDifferentJobsConcurrent(fence, jobs, 8, producer->base % 2);
            SyncFence(fence);
        }
    };
    const int kProducers = 64;
    std::vector<std::atomic<int>> hits(kProducers * 8);
    for (auto& hit : hits)
        hit.store(0);
    std::vector<Producer> producers(kProducers);
    std::vector<JobFence> fences(kProducers);
    for (int p = 0; p < kProducers; ++p)
    {
        producers[p] = Producer{ hits.data(), p * 8 };
        ScheduleJob(fences[p], &Producer::Spawn, &producers[p], p % 2);
    }
    SyncFences(fences.data(), kProducers);
    for (size_t i = 0; i < hits.size(); ++i)
        ASSERT_EQ(hits[i].load(), 1) << i;
}

TEST(JobQueueLifecycle, ShutdownTwiceStopsWorkersOnceAndIdleModeFinishesWork)
{
    SetCurrentThreadAsMainThread();
    JobQueue* queue = CreateJobQueue("Test Queue", "TestWorker", 2, 32768);
    std::atomic<int> counter(0);
    for (int i = 0; i < 50; ++i)
        queue->ScheduleJob(&Increment, &counter, queue->GetDefaultDependency(), kScheduleJobsDefault);
    queue->Shutdown(2);
    EXPECT_EQ(counter.load(), 50);
    queue->Shutdown(2);
    queue->Shutdown(1);
    EXPECT_EQ(queue->GetThreadCount(), 0);
    DestroyJobQueue(queue);
}

TEST(JobSystemWithoutQueue, SchedulingRunsOnTheCaller)
{
    ASSERT_EQ(GetJobQueue(), nullptr);
    ForEachRecord record;
    record.Clear();
    JobFence fence;
    ScheduleJobForEach(fence, &ForEachRecord::Run, &record, 3, &ForEachRecord::Combine);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(record.done.load(), 3);
    EXPECT_EQ(record.combines.load(), 1);
    ExecuteOneJob();
}

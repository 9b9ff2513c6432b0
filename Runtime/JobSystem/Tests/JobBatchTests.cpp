/*
 * Tests how items are cut into ranges and how jobs reach the queues through a batch dispatcher or
 * the background queue. The range tests compare tables of inputs with counts worked out by hand.
 * The fixture tests run on a job system started for four processors and stopped after each test,
 * and they read their counters after waiting on the fences involved. Counters that worker threads
 * change are atomic, while plain ones belong to the main thread.
 */
#include <gtest/gtest.h>
#include <atomic>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/JobSystem/JobQueue.h"
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/JobSystem/Tests/CountingJob.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Threading/Thread.h"

namespace
{
// The order matters: the main thread must be recorded before the job system starts, and the
// processor count must be set before the workers are created from it.
void StartJobSystem(int processors)
{
    SetCurrentThreadAsMainThread();
    SetProcessorCountOverride(processors);
    InitializeJobSystem();
}

// The workers stop before their queues are destroyed. The override goes back to 0 last, so that
// the next test does not inherit this one's processor count.
void StopJobSystem()
{
    StopJobWorkers();
    CleanupJobSystem();
    SetProcessorCountOverride(0);
}

class JobBatchTest : public ::testing::Test
{
protected:
    void SetUp() override { StartJobSystem(4); }
    void TearDown() override { StopJobSystem(); }
};
}

// Four processors give three workers, so 1000 items by 10 make min(2 * 3 + 2, 100, 16) = 8 jobs.
// With nine processors the first term is 18 and the cap of 16 decides; 30 items by 10 are limited
// by the items to 3. A minimum of 0 and an item count of 0 both give 0 jobs.
TEST(JobRanges, JobCountForItemsFollowsWorkersAndItems)
{
    struct Case { int processors; int64_t items; int64_t minPerJob; int jobs; };
    // processors 0: no job system.
    const Case cases[] = { {4, 1000, 10, 8}, {9, 1000, 10, 16}, {0, 1000, 10, 1}, {4, 30, 10, 3}, {4, 1000, 0, 0}, {4, 0, 10, 0} };
    for (const Case& c : cases)
    {
        if (c.processors > 0)
            StartJobSystem(c.processors);
        EXPECT_EQ(CalculateJobCountForItems(c.items, c.minPerJob), c.jobs) << c.processors << " " << c.items;
        if (c.processors > 0)
            StopJobSystem();
    }
}

// The range size is the item count divided by the jobs, rounded up: 10 items in 4 jobs give 3, 3,
// 3 and 1. Rounding up can leave jobs without items, so 9 items in 4 jobs need only three ranges
// of 3, and 3 items in 8 jobs three ranges of 1.
TEST(JobRanges, BlockRangesSplitEvenlyWithTheRestLast)
{
    struct Case { int64_t items; int jobs; int count; int64_t per; int64_t last; };
    const Case cases[] = { {10, 4, 4, 3, 1}, {9, 4, 3, 3, 3}, {7, 1, 1, 7, 7}, {0, 4, 0, 0, 0}, {5, 0, 0, 0, 0}, {3, 8, 3, 1, 1} };
    for (const Case& c : cases)
    {
        JobRange ranges[16];
        int count = ConfigureBlockRanges(ranges, c.items, c.jobs);
        ASSERT_EQ(count, c.count) << c.items << " in " << c.jobs;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(ranges[i].startIndex, i * c.per);
            EXPECT_EQ(ranges[i].rangeSize, i == count - 1 ? c.last : c.per);
            EXPECT_EQ(ranges[i].jobCount, count);
        }
    }
}

// Each index once; a single range on the calling thread, several on more threads than it alone.
struct RangedItems
{
    // As long as the largest item count in the cases, since the item index is used unchecked.
    std::atomic<int> runs[1000];
    std::atomic<int> offMainThread{0};
};

void CountRangedItem(void* data, unsigned index)
{
    RangedItems& items = *static_cast<RangedItems*>(data);
    items.runs[index].fetch_add(1);
    if (!IsMainThread())
        items.offMainThread.fetch_add(1);
}

// With a minimum of 10, ten items fit one range and eleven need two. A minimum of 0 gives a job
// count of 0, yet the five items must still run, on the caller.
TEST_F(JobBatchTest, ItemsInRangesRunOnceEachInlineWhenOneRangeHoldsThem)
{
    struct Case { int64_t items; int64_t minPerJob; bool runsInline; };
    const Case cases[] = { {0, 10, true}, {1, 10, true}, {10, 10, true}, {11, 10, false}, {1000, 10, false}, {1000, 2000, true}, {5, 0, true} };
    for (const Case& c : cases)
    {
        // The braces zero the run counts, which have no initializer of their own, so each case
        // starts afresh.
        RangedItems items{};
        RunJobForEachInRanges(&CountRangedItem, &items, c.items, c.minPerJob);
        // Goes through all 1000 slots, so that an index run beyond the case's item count is
        // noticed too.
        for (int64_t i = 0; i < 1000; ++i)
        {
            ASSERT_EQ(items.runs[i].load(), i < c.items ? 1 : 0) << c.items << " by " << c.minPerJob << ", item " << i;
        }
        // Nothing is asserted about threads for several ranges: the waiting caller may run them
        // itself, so the number of items on workers depends on timing.
        if (c.runsInline)
        {
            EXPECT_EQ(items.offMainThread.load(), 0) << c.items << " by " << c.minPerJob;
        }
    }
}

// With t threads the ranges add up to 2t * 4 + t * 2 + t = 11t units. For two threads that is 22
// units, so 88 items give exactly the minimum of 4 per unit and 87 fall short. Five threads would
// need 20 ranges, more than the 16 there is room for.
TEST(JobRanges, TaperedRangesCoverTheItemsInOrderAndShrinkTowardsTheEnd)
{
    struct Case { int64_t items; int threads; int count; };
    // 0: one thread, more ranges than room, or units below the minimum of 4 items.
    const Case cases[] = { {512, 4, 16}, {512, 2, 8}, {1001, 3, 12}, {88, 2, 8}, {87, 2, 0}, {512, 1, 0}, {512, 5, 0}, {0, 4, 0} };
    for (const Case& c : cases)
    {
        JobRange ranges[16] = {};
        const int count = ConfigureTaperedRanges(ranges, c.items, c.threads, 16, 4);
        ASSERT_EQ(count, c.count) << c.items << " on " << c.threads;
        int64_t next = 0;
        for (int i = 0; i < count; ++i)
        {
            // Each range must start where the one before ended, so gaps and overlaps both fail
            // here.
            EXPECT_EQ(ranges[i].startIndex, next) << i;
            EXPECT_EQ(ranges[i].jobCount, count);
            next += ranges[i].rangeSize;
        }
        EXPECT_EQ(next, count > 0 ? c.items : 0);
        if (count == 0)
            continue;
        // Two rounds of big ranges, one of halves, one of quarters: the last round's ranges are a
        // quarter of the first's, within the rounding.
        const int t = c.threads;
        for (int i = 0; i < count; ++i)
        {
            const int64_t units = i < 2 * t ? 4 : (i < 3 * t ? 2 : 1);
            // For 1001 items on 3 threads a unit is 1001 / 33, about 30.3 items, so the shares are
            // about 121.3, 60.7 and 30.3.
            const double share = double(c.items) * double(units) / double(11 * t);
            EXPECT_NEAR(double(ranges[i].rangeSize), share, 1.0) << c.items << " on " << t << " range " << i;
        }
    }
}

TEST(JobRanges, BlockAllocatorPacksListsIntoFixedSizeJobs)
{
    JobBlock jobs[4] = {};
    JobBlockAllocator allocator(jobs, 4);
    dynamic_array<JobBlockRange> ranges;
    dynamic_array<int64_t> lists;
    JobBlockAllocator::AddedRanges first = allocator.AddList(6, ranges, lists);
    EXPECT_EQ(first.firstRange, 0u);
    EXPECT_EQ(first.rangeCount, 2u);
    // The second list first fills the two places left in job 1 and then opens job 2, so its three
    // items also take two ranges.
    JobBlockAllocator::AddedRanges second = allocator.AddList(3, ranges, lists);
    EXPECT_EQ(second.firstRange, 2u);
    EXPECT_EQ(second.rangeCount, 2u);
    // Job 0: list 0 items 0-3; job 1: list 0 items 4-5 and list 1 items 0-1; job 2: list 1 item 2.
    const JobBlockRange expected[] = { {0, 4}, {4, 2}, {0, 2}, {2, 1} };
    const int64_t expectedLists[] = { 0, 0, 1, 1 };
    ASSERT_EQ(ranges.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ranges[i].offset, expected[i].offset) << i;
        EXPECT_EQ(ranges[i].count, expected[i].count) << i;
        EXPECT_EQ(lists[i], expectedLists[i]) << i;
    }
    EXPECT_EQ(allocator.GetCurrentJob(), 2);
    EXPECT_EQ(jobs[1].firstRange, 1);
    EXPECT_EQ(jobs[1].rangeCount, 2);
    EXPECT_EQ(JobBlockAllocator::GetUsedEnd(jobs, 3), 4);
    // Job 2 gives up range 3, its only one. The used end then falls back to job 1, which starts at
    // range 1 and holds two, so it becomes 3.
    EXPECT_EQ(JobBlockAllocator::TakeLastAfter(jobs, 3, 0), 3);
    EXPECT_EQ(JobBlockAllocator::GetUsedEnd(jobs, 3), 3);
    // Only job 2 comes after job 1, and it was emptied just above.
    EXPECT_EQ(JobBlockAllocator::TakeLastAfter(jobs, 3, 1), -1);
    JobBlock empty[2] = {};
    EXPECT_EQ(JobBlockAllocator::GetUsedEnd(empty, 2), 0);
}

// With a limit of 2 the first job stays pending and the second sends both off. The fence of a
// already works as a dependency while its job is still in the batch.
TEST_F(JobBatchTest, DispatcherKicksAtItsLimitAndFencesStayValid)
{
    std::atomic<int> counter(0);
    JobBatchDispatcher dispatcher(kScheduleJobsDefault, 2);
    JobFence a, b;
    dispatcher.ScheduleJobDepends(a, &Increment, &counter, JobFence());
    EXPECT_EQ(dispatcher.GetPendingJobCount(), 1);
    dispatcher.ScheduleJobDepends(b, &Increment, &counter, a);
    EXPECT_EQ(dispatcher.GetPendingJobCount(), 0);
    SyncFence(b);
    // Job b waited for a, so this fence is done by now; syncing it late must still work.
    SyncFence(a);
    EXPECT_EQ(counter.load(), 2);
    dispatcher.KickJobs();
    EXPECT_EQ(dispatcher.GetPendingJobCount(), 0);
}

TEST_F(JobBatchTest, DestroyingADispatcherKicksWhatIsPending)
{
    struct ForEach
    {
        std::atomic<int> items;
        std::atomic<int> combines;
        static void Item(void* data, unsigned) { static_cast<ForEach*>(data)->items.fetch_add(1); }
        static void Combine(void* data) { static_cast<ForEach*>(data)->combines.fetch_add(1); }
    };
    // The jobs keep pointers to this and to the counter, so both are declared outside the
    // dispatcher's scope and outlive it.
    ForEach work;
    work.items.store(0);
    work.combines.store(0);
    std::atomic<int> counter(0);
    JobFence fences[3];
    {
        JobBatchDispatcher dispatcher(kScheduleJobsDefault, -1);
        dispatcher.ScheduleJobDepends(fences[0], &Increment, &counter, JobFence());
        dispatcher.ScheduleJobForEachDepends(fences[1], &ForEach::Item, &work, 10, &ForEach::Combine, fences[0]);
        dispatcher.ScheduleJobDepends(fences[2], &Increment, &counter, fences[1]);
        // The for-each job counts as one pending job, not as its ten items.
        EXPECT_EQ(dispatcher.GetPendingJobCount(), 3);
    }
    // The jobs form a chain, so waiting for the last one covers the two before it.
    SyncFence(fences[2]);
    EXPECT_EQ(counter.load(), 2);
    EXPECT_EQ(work.items.load(), 10);
    EXPECT_EQ(work.combines.load(), 1);
    EXPECT_TRUE(IsFenceDone(fences[0]));
    EXPECT_TRUE(IsFenceDone(fences[1]));
}

// Invoking the clearCaches callbacks must send off what the global dispatcher holds, without a
// call to KickJobs here.
TEST_F(JobBatchTest, ClearingCachesKicksTheGlobalBatch)
{
    std::atomic<int> counter(0);
    JobBatchDispatcher* global = GetGlobalJobBatchDispatcher();
    ASSERT_NE(global, nullptr);
    JobFence fence;
    global->ScheduleJobDepends(fence, &Increment, &counter, JobFence());
    EXPECT_EQ(global->GetPendingJobCount(), 1);
    GetGlobalCallbacks().clearCaches.Invoke();
    EXPECT_EQ(global->GetPendingJobCount(), 0);
    SyncFence(fence);
    EXPECT_EQ(counter.load(), 1);
}

TEST_F(JobBatchTest, CombineDependenciesOfOneFenceCreatesNoGroup)
{
    std::atomic<int> counter(0);
    JobBatchDispatcher dispatcher(kScheduleJobsDefault, -1);
    JobFence a, b;
    dispatcher.ScheduleJobDepends(a, &Increment, &counter, JobFence());
    JobFence same[3] = { a, a, a };
    JobFence combined;
    // Three copies of one fence need no joining: the result is that fence itself and the pending
    // count stays at 1.
    dispatcher.CombineDependencies(combined, same, 3);
    EXPECT_TRUE(combined == a);
    EXPECT_EQ(dispatcher.GetPendingJobCount(), 1);

    dispatcher.ScheduleJobDepends(b, &Increment, &counter, JobFence());
    JobFence both[2] = { a, b };
    // Two different fences do need a joining group, and making it also sends off the batch, so
    // nothing is pending afterwards.
    dispatcher.CombineDependencies(combined, both, 2);
    EXPECT_EQ(dispatcher.GetPendingJobCount(), 0);
    SyncFence(combined);
    EXPECT_EQ(counter.load(), 2);
    dispatcher.CombineDependencies(combined, nullptr, 0);
    EXPECT_TRUE(combined.IsEmpty());
}

// Each of the eight background jobs queues a callback that has to wait until the main thread asks
// for it. The callbacks change plain integers, which is sound because they run one after another
// on that thread.
TEST_F(JobBatchTest, BackgroundJobsAndMainThreadCallbacks)
{
    struct Shared
    {
        std::atomic<int> backgroundRuns;
        int mainRuns = 0;
        int chained = 0;
        bool onMain = true;
        static void OnMain(void* data)
        {
            Shared* shared = static_cast<Shared*>(data);
            shared->onMain = shared->onMain && IsMainThread();
            // Only the first callback queues another, so chained must end at 1 while mainRuns
            // reaches 8.
            if (++shared->mainRuns == 1)
                GetBackgroundJobQueue()->ScheduleMainThreadJob(&Shared::Chained, shared);
        }
        static void Chained(void* data) { ++static_cast<Shared*>(data)->chained; }
        static void Background(void* data)
        {
            Shared* shared = static_cast<Shared*>(data);
            shared->backgroundRuns.fetch_add(1);
            GetBackgroundJobQueue()->ScheduleMainThreadJob(&Shared::OnMain, shared);
        }
    };
    Shared shared;
    shared.backgroundRuns.store(0);
    BackgroundJobQueue* background = GetBackgroundJobQueue();
    ASSERT_NE(background, nullptr);
    // The background queue has its own thread count, not one taken from the fixture's four
    // processors.
    EXPECT_EQ(background->GetJobQueue()->GetThreadCount(), 16);
    JobFence fences[8];
    for (JobFence& fence : fences)
        fence = background->ScheduleJob(&Shared::Background, &shared);
    // These groups belong to the background queue, so the wait goes there; SyncFence would ask the
    // main queue.
    for (JobFence& fence : fences)
        background->GetJobQueue()->WaitForJobGroup(fence.group, fence.version);
    EXPECT_EQ(shared.backgroundRuns.load(), 8);
    // The callback queued by the first callback runs in the same call.
    background->ExecuteMainThreadJobs();
    EXPECT_EQ(shared.mainRuns, 8);
    EXPECT_EQ(shared.chained, 1);
    EXPECT_TRUE(shared.onMain);
    // The first call emptied the list, so a second one must not run a callback again.
    background->ExecuteMainThreadJobs();
    EXPECT_EQ(shared.mainRuns, 8);
}

/*
 * Splits item counts into ranges that jobs can work on, in three ways. Block ranges are equal
 * except that the last may be shorter, and RunJobForEachInRanges schedules one index per such
 * range and waits for them. Tapered ranges shrink towards the end. JobBlockAllocator packs
 * successive lists into jobs of a fixed item capacity, appending to arrays that its AddList calls
 * share; TakeLastAfter and GetUsedEnd work on the job table this fills.
 */
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/JobSystem/JobSystem.h"
#include <algorithm>

namespace
{
// ConfigureBlockRanges relies on the 0 for a zero divisor: a job count of 0 gives a range size of
// 0 and then no ranges.
int64_t DivideRoundingUp(int64_t value, int64_t divisor)
{
    return divisor == 0 ? 0 : (value + divisor - 1) / divisor;
}
}

// The smallest of two jobs per worker plus two, the jobs that minItemsPerJob allows, and 16. With
// 3 workers, 100 items and a minimum of 30 that is min(8, 4, 16) = 4.
int CalculateJobCountForItems(int64_t itemCount, int64_t minItemsPerJob)
{
    const int64_t workers = GetJobQueueThreadCount();
    if (workers == 0)
        return 1;
    if (minItemsPerJob == 0)
        return 0;
    int64_t count = 2 * workers + 2;
    const int64_t byItems = DivideRoundingUp(itemCount, minItemsPerJob);
    if (byItems < count)
        count = byItems;
    if (count > 16)
        count = 16;
    return static_cast<int>(count);
}

int ConfigureBlockRanges(JobRange* ranges, int64_t itemCount, int jobCount)
{
    const int64_t perJob = jobCount > 0 ? DivideRoundingUp(itemCount, jobCount) : 0;
    // Rounding perJob up can leave fewer ranges than jobCount: 10 items for 8 jobs give 2 per job
    // and so 5 ranges. Only the returned number of entries is written.
    const int64_t count = DivideRoundingUp(itemCount, perJob);
    for (int64_t i = 0; i < count; ++i)
    {
        ranges[i].startIndex = i * perJob;
        ranges[i].rangeSize = i == count - 1 ? itemCount - (count - 1) * perJob : perJob;
        ranges[i].jobCount = count;
    }
    return static_cast<int>(count);
}

int CalculateAndConfigureRanges(JobRange* ranges, int64_t itemCount, int64_t minItemsPerJob)
{
    return ConfigureBlockRanges(ranges, itemCount, CalculateJobCountForItems(itemCount, minItemsPerJob));
}

namespace
{
// CalculateJobCountForItems never cuts more jobs than this.
constexpr int kMaxItemRanges = 16;

struct ItemRangesJob
{
    JobForEachFunc function;
    void* userData;
    JobRange ranges[kMaxItemRanges];
};

// The scheduled index picks a range, while the user's function still receives item indices.
void RunItemRange(void* data, unsigned index)
{
    const ItemRangesJob& job = *static_cast<const ItemRangesJob*>(data);
    const JobRange& range = job.ranges[index];
    for (int64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
        job.function(job.userData, static_cast<unsigned>(i));
}
} // namespace

void RunJobForEachInRanges(JobForEachFunc function, void* userData, int64_t itemCount, int64_t minItemsPerJob)
{
    if (itemCount <= 0)
        return;
    ItemRangesJob job{function, userData, {}};
    // No minimum (0) cuts no job, as CalculateJobCountForItems says: the items run here.
    const int count = CalculateAndConfigureRanges(job.ranges, itemCount, minItemsPerJob);
    if (count <= 1)
    {
        for (int64_t i = 0; i < itemCount; ++i)
            function(userData, static_cast<unsigned>(i));
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, &RunItemRange, &job, count);
    // The jobs read `job` from this stack frame, so the wait must end before the function returns.
    SyncFence(fence);
}

// Weights the ranges 4, 2 and 1: the first half get 4 units, the next quarter 2, the last quarter
// 1. For 2 threads and 100 items, 22 units give sizes 18, 18, 18, 18, 9, 9, 5, 5.
int ConfigureTaperedRanges(JobRange* ranges, int64_t itemCount, int threads, int maxRanges, int64_t minItemsPerUnit)
{
    constexpr int64_t kUnitsPerThread = 4 + 4 + 2 + 1;
    const int64_t count = 4 * int64_t(threads);
    // On 0 the ranges are left unwritten. The item threshold ensures that even a one-unit range
    // holds at least minItemsPerUnit items.
    if (threads < 2 || count > maxRanges || itemCount < kUnitsPerThread * threads * std::max<int64_t>(minItemsPerUnit, 1))
        return 0;
    const int64_t totalUnits = kUnitsPerThread * threads;
    int64_t unitsBefore = 0;
    for (int64_t i = 0; i < count; ++i)
    {
        const int64_t units = i < 2 * threads ? 4 : (i < 3 * threads ? 2 : 1);
        // Each range ends at its share of the items, rounded down: together they cover every item.
        const int64_t start = itemCount * unitsBefore / totalUnits;
        unitsBefore += units;
        ranges[i].startIndex = start;
        ranges[i].rangeSize = itemCount * unitsBefore / totalUnits - start;
        ranges[i].jobCount = count;
    }
    return static_cast<int>(count);
}

JobBlockAllocator::JobBlockAllocator(JobBlock* jobs, int64_t itemsPerJob, int64_t usedInCurrentJob)
    : m_CurrentJob(-1), m_UsedInCurrentJob(usedInCurrentJob), m_ListCount(0), m_Jobs(jobs), m_ItemsPerJob(itemsPerJob)
{
}

// A list may span jobs and a job may hold several lists. With 10 items per job, lists of 7 and 8
// give job 0 the ranges {0, 7} and {0, 3}, and job 1 the range {3, 5}; offsets count within each
// list.
JobBlockAllocator::AddedRanges JobBlockAllocator::AddList(int64_t itemCount, dynamic_array<JobBlockRange>& ranges, dynamic_array<int64_t>& rangeListIndices)
{
    AddedRanges added = { ranges.size(), 0 };
    int64_t offset = 0;
    while (offset < itemCount)
    {
        if (m_CurrentJob < 0 || m_UsedInCurrentJob < 0 || m_UsedInCurrentJob >= m_ItemsPerJob)
        {
            ++m_CurrentJob;
            // A job's ranges are contiguous from here, so successive calls must append to the same
            // array.
            m_Jobs[m_CurrentJob].firstRange = static_cast<int64_t>(ranges.size());
            m_Jobs[m_CurrentJob].rangeCount = 0;
            m_UsedInCurrentJob = 0;
        }
        int64_t take = m_ItemsPerJob - m_UsedInCurrentJob;
        if (take > itemCount - offset)
            take = itemCount - offset;
        ranges.push_back(JobBlockRange{ offset, take });
        rangeListIndices.push_back(m_ListCount);
        m_Jobs[m_CurrentJob].rangeCount += 1;
        m_UsedInCurrentJob += take;
        offset += take;
        ++added.rangeCount;
    }
    // Empty lists count too, which keeps rangeListIndices in step with the order of the calls.
    ++m_ListCount;
    return added;
}

// Removes the final range of the last non-empty job behind `job` and returns its index, or -1 when
// none is left. The count is lowered without synchronization.
int64_t JobBlockAllocator::TakeLastAfter(JobBlock* jobs, int64_t jobCount, int64_t job)
{
    for (int64_t i = jobCount - 1; i > job; --i)
    {
        if (jobs[i].rangeCount != 0)
        {
            jobs[i].rangeCount -= 1;
            return jobs[i].firstRange + jobs[i].rangeCount;
        }
    }
    return -1;
}

// Since firstRange rises with the job index, the last non-empty job marks the end of the ranges
// still in use.
int64_t JobBlockAllocator::GetUsedEnd(const JobBlock* jobs, int64_t jobCount)
{
    for (int64_t i = jobCount - 1; i >= 0; --i)
    {
        if (jobs[i].rangeCount != 0)
            return jobs[i].firstRange + jobs[i].rangeCount;
    }
    return 0;
}

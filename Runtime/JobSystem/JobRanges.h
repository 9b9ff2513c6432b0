#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Utilities/DynamicArray.h"

// The items one job of a split gets.
struct JobRange
{
    int64_t startIndex;
    int64_t rangeSize;
    int64_t jobCount;
};

// How many jobs to cut itemCount items into, at least minItemsPerJob each, for the main queue's
// workers: min(2 * workers + 2, ceil(n / m), 16); 1 without workers; 0 when m is 0.
int CalculateJobCountForItems(int64_t itemCount, int64_t minItemsPerJob);
// Even split: returns the number of ranges actually needed (at most jobCount).
int ConfigureBlockRanges(JobRange* ranges, int64_t itemCount, int jobCount);
int CalculateAndConfigureRanges(JobRange* ranges, int64_t itemCount, int64_t minItemsPerJob);
// Runs function(userData, i) for every i below itemCount and returns when all have run. The items
// are cut as CalculateAndConfigureRanges cuts them: one range runs on the calling thread (a
// hand-off to a worker and the move of the items' data to its cache would cost more than the
// range's work), more run as one for-each job over the ranges that the caller waits for.
void RunJobForEachInRanges(JobForEachFunc function, void* userData, int64_t itemCount, int64_t minItemsPerJob);
// Tapering split for threads that take the ranges in turn, each next range going to whichever
// thread asks first: 4 * threads ranges in item order, the first 2 * threads of four units, then
// threads ranges of two units and threads ranges of one, so that the threads run out of work
// within a small range of each other instead of a large one. Returns the number of ranges, or 0
// (nothing written) when fewer than two threads take part, the ranges would be more than
// maxRanges or a unit less than minItemsPerUnit items.
int ConfigureTaperedRanges(JobRange* ranges, int64_t itemCount, int threads, int maxRanges, int64_t minItemsPerUnit);

// One job of a block allocator's split: its first range and how many ranges it holds.
struct JobBlock
{
    int64_t firstRange;
    int64_t rangeCount;
    int64_t unused;
};

// Part of a list that one job takes: the offset of the items within their list and their count.
struct JobBlockRange
{
    int64_t offset;
    int64_t count;
};

// Packs the items of several lists into jobs of at most itemsPerJob items, one range per piece of
// a list in a job. The jobs array is the caller's and must have room for every job opened.
// Single-threaded.
class JobBlockAllocator
{
public:
    JobBlockAllocator(JobBlock* jobs, int64_t itemsPerJob, int64_t usedInCurrentJob = -1);

    struct AddedRanges
    {
        size_t firstRange;
        size_t rangeCount;
    };
    // Appends the list's ranges and, for each, the list's index to rangeListIndices.
    AddedRanges AddList(int64_t itemCount, dynamic_array<JobBlockRange>& ranges, dynamic_array<int64_t>& rangeListIndices);
    // From the last job down to job + 1, takes the last range of the first non-empty one;
    // -1 when there is none.
    static int64_t TakeLastAfter(JobBlock* jobs, int64_t jobCount, int64_t job);
    // End of the used ranges: the last non-empty job's firstRange + rangeCount; 0 when all are empty.
    static int64_t GetUsedEnd(const JobBlock* jobs, int64_t jobCount);

    int64_t GetCurrentJob() const { return m_CurrentJob; }
    int64_t GetListCount() const { return m_ListCount; }

private:
    int64_t m_CurrentJob;
    int64_t m_UsedInCurrentJob;
    int64_t m_ListCount;
    JobBlock* m_Jobs;
    int64_t m_ItemsPerJob;
};

/*
 * Holds the introsort calls for three entry types in one place and supplies the memory that
 * sort-job records live in.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Memory/MemoryManager.h"

void SortRenderLoopEntries(DepthPassEntry* first, DepthPassEntry* last, size_t budget, const DepthEntryOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}

void SortRenderLoopEntries(ReplacementPassEntry* first, ReplacementPassEntry* last, size_t budget, const ReplacementEntryOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}

void SortRenderLoopEntries(RenderLoopObject* first, RenderLoopObject* last, size_t budget, const LegacyDeferredObjectOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}

namespace render_loop_sort_detail
{
void* AllocateSortJob(size_t size, size_t alignment)
{
    return ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, size, alignment);
}

// SortJob::Run calls this last, because its sort still reads the range and order from the record;
// the label matches the one AllocateSortJob uses.
void FreeSortJob(void* job)
{
    ZELKO_FREE(kMemTempJobAlloc, job);
}
}

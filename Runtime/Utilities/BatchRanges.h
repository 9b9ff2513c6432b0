#pragma once
#include <cstdint>
#include "Runtime/JobSystem/JobRanges.h"

// Splits a sorted array of n pointers (equal ones adjacent) into ranges of about n / jobCount
// entries for parallel jobs; a run of equal pointers is never split, leading nulls are skipped.
// ranges needs room for jobCount entries. Returns the number of ranges.
int SplitIntoBatchRanges(const void* const* sorted, int64_t count, int jobCount, JobRange* ranges);

struct PointerIntegerPair
{
    void* pointer;
    int32_t value;
};

// Writes each pair that differs from the last one written and is not (null, 0), in order, and
// resets every input pair to (null, 0). Returns the number written.
int CompactPairs(PointerIntegerPair* const* pairs, int count, PointerIntegerPair* out);

#pragma once
// Fixed limits for the C heap's own choices: a freed block below the trim limit stays in the heap,
// and a block below the mapping limit never gets a mapping of its own. Without them, whether a
// large block a benchmark frees every pass goes back to the kernel (to be faulted in again, page by
// page, at the next pass) depends on the limits the C library derives from the sizes of the blocks
// freed before, that is on what ran before in the process, and either side of a pair may pay it.
#include <malloc.h>

// True when the C library took both limits.
inline bool FixHeapLimits(int mappingLimit, int trimLimit)
{
    return mallopt(M_MMAP_THRESHOLD, mappingLimit) == 1 && mallopt(M_TRIM_THRESHOLD, trimLimit) == 1;
}

#pragma once
#include <cstdint>

// Counts calls into the C heap (malloc, calloc, realloc, posix_memalign, aligned_alloc,
// memalign) from every thread while counting is on, so a benchmark can show that its steady
// state allocates nothing.
void StartCountingAllocations();
uint64_t StopCountingAllocations();

#pragma once
#include <cstdint>

// Counts calls into the C heap (malloc, calloc, realloc, posix_memalign, aligned_alloc,
// memalign) from every thread while counting is on, so a benchmark can show that its steady
// state allocates nothing.
void StartCountingAllocations();
uint64_t StopCountingAllocations();
// Blocks live in the engine's label allocators (which take memory from the system in large
// pieces and so pass the C heap by): the change across a loop shows what it kept.
int64_t CountEngineLiveAllocations();

/*
 * Replaces the process's heap functions with wrappers that add to a shared counter while a flag is
 * set, then forward to glibc. Starting zeroes the count before setting the flag; stopping clears
 * the flag and returns the total.
 */
#include "bench/AllocationCounter.h"
#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
// The wrappers forward to these names because calling malloc from its own replacement would
// recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace
{
// Both are constant-initialised, so allocations made before static constructors run find them
// ready.
std::atomic<bool> s_Counting(false);
std::atomic<uint64_t> s_Allocations(0);

inline void Count()
{
    if (s_Counting.load(std::memory_order_relaxed))
        s_Allocations.fetch_add(1, std::memory_order_relaxed);
}
}

void StartCountingAllocations()
{
    s_Allocations.store(0);
    s_Counting.store(true);
}

uint64_t StopCountingAllocations()
{
    s_Counting.store(false);
    return s_Allocations.load();
}

// The executable's definitions take the place of the C library's for the whole process.
extern "C" {
void* malloc(size_t size)
{
    Count();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size)
{
    Count();
    return __libc_realloc(pointer, size);
}

// Frees aren't counted, only passed to the heap the blocks came from.
void free(void* pointer)
{
    __libc_free(pointer);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    Count();
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr)
        return ENOMEM;
    *result = pointer;
    return 0;
}

void* aligned_alloc(size_t alignment, size_t size)
{
    Count();
    return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size)
{
    Count();
    return __libc_memalign(alignment, size);
}
}

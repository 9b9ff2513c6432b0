#pragma once
#include <cstddef>
#include <cstdlib>

// The system heap as seen by the allocators that take their raw memory from it.
// Stateless; safe from any thread as the system heap is.
struct LowLevelAllocator
{
    static void* Malloc(size_t size) { return std::malloc(size); }
    static void* Realloc(void* p, size_t size) { return std::realloc(p, size); }
    static void Free(void* p)
    {
        if (p != nullptr)
            std::free(p);
    }
};

#pragma once
// Private to the runtime's sources: the collector's header with thread support.
#define GC_THREADS 1
#include <gc/gc.h>
#include <cstddef>

namespace ManagedHeapDetail
{
    // Zeroed memory that the collector scans but never frees.
    void* AllocateUncollectable(size_t size);
}

#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryManager.h"

// Allocation for the engine's containers. Container growth is treated as infallible by every
// caller, so a null block after the memory manager's out-of-memory report ends the program here
// instead of letting a container write through it. Callable from any thread.
[[noreturn]] void FatalContainerOutOfMemory(uint64_t size, MemLabelId label, const char* file, int line);

inline void* ContainerAllocate(uint64_t size, uint64_t align, MemLabelId label, const char* file, int line)
{
    void* p = MallocWithLabel(size, align, label, kAllocateOptionNone, file, line);
    if (__builtin_expect(p == nullptr, 0))
        FatalContainerOutOfMemory(size, label, file, line);
    return p;
}

inline void* ContainerReallocate(void* ptr, uint64_t size, uint64_t align, MemLabelId label, const char* file, int line)
{
    void* p = ReallocWithLabel(ptr, size, align, label, kAllocateOptionNone, file, line);
    if (__builtin_expect(p == nullptr, 0))
        FatalContainerOutOfMemory(size, label, file, line);
    return p;
}

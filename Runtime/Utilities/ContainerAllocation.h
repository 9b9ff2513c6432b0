#pragma once
#include <cstdint>
#include <new>
#include <type_traits>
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

// Copies an element into a container's storage. Element types that allocate and take a
// (source, label) constructor, such as the engine string, are copied with the container's label.
template<class T>
inline T* ConstructCopyWithLabel(T* p, const T& source, MemLabelId label)
{
    if constexpr (!std::is_trivially_copyable_v<T> && std::is_constructible_v<T, const T&, MemLabelId>)
        return new (p) T(source, label);
    else
        return new (p) T(source);
}

// A copy of source that allocates with label when its type supports that.
template<class T>
inline T CopyWithLabel(const T& source, MemLabelId label)
{
    if constexpr (!std::is_trivially_copyable_v<T> && std::is_constructible_v<T, const T&, MemLabelId>)
        return T(source, label);
    else
        return T(source);
}

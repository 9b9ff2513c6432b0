#pragma once
#include <cstddef>
#include "Runtime/Memory/MemoryManager.h"

// Standard-library allocator that allocates with a fixed memory label. Stateless: the label is a
// template argument, so containers of one label compare equal and swap freely. Thread-safe as the
// allocation entry points are.
template<class T, int LabelIdentifier>
struct StlAllocator
{
    typedef T value_type;
    StlAllocator() = default;
    template<class U>
    StlAllocator(const StlAllocator<U, LabelIdentifier>&) {}
    template<class U>
    struct rebind { typedef StlAllocator<U, LabelIdentifier> other; };

    T* allocate(size_t n)
    {
        return static_cast<T*>(MallocWithLabel(n * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, MemLabelId{LabelIdentifier}, kAllocateOptionNone, __FILE__, __LINE__));
    }
    void deallocate(T* p, size_t) { FreeWithLabel(p, MemLabelId{LabelIdentifier}); }

    template<class U>
    bool operator==(const StlAllocator<U, LabelIdentifier>&) const { return true; }
    template<class U>
    bool operator!=(const StlAllocator<U, LabelIdentifier>&) const { return false; }
};

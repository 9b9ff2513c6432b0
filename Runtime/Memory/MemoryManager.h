#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include "Runtime/Memory/MemoryLabels.h"

// The allocation entry points. Every heap allocation of the engine names a label and goes
// through these; they may be called from any thread and never throw.

enum AllocateOptions : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1
};

void* MallocWithLabel(uint64_t size, uint64_t align, MemLabelId label, uint32_t options, const char* file, int line);
void* ReallocWithLabel(void* ptr, uint64_t size, uint64_t align, MemLabelId label, uint32_t options, const char* file, int line);
void FreeWithLabel(void* ptr, MemLabelId label);

// Labelled operator new: placement form that carries the label and the call site.
void* operator new(size_t size, MemLabelId label, size_t align, const char* file, int line);
void* operator new[](size_t size, MemLabelId label, size_t align, const char* file, int line);
void operator delete(void* ptr, MemLabelId label, size_t align, const char* file, int line) noexcept;
void operator delete[](void* ptr, MemLabelId label, size_t align, const char* file, int line) noexcept;

constexpr size_t kDefaultMemoryAlignment = 16;

#define ZELKO_MALLOC(label, size) MallocWithLabel((size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ZELKO_MALLOC_ALIGNED(label, size, align) MallocWithLabel((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ZELKO_MALLOC_NULL(label, size) MallocWithLabel((size), kDefaultMemoryAlignment, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define ZELKO_REALLOC(label, ptr, size) ReallocWithLabel((ptr), (size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ZELKO_REALLOC_ALIGNED(label, ptr, size, align) ReallocWithLabel((ptr), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ZELKO_FREE(label, ptr) FreeWithLabel((ptr), (label))

#define ZELKO_NEW(type, label) new ((label), alignof(type), __FILE__, __LINE__) type
#define ZELKO_NEW_ALIGNED(type, label, align) new ((label), (align), __FILE__, __LINE__) type

template<class T>
inline void ZelkoDeleteObject(T* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    ptr->~T();
    FreeWithLabel(const_cast<void*>(static_cast<const void*>(ptr)), label);
}
#define ZELKO_DELETE(ptr, label) do { ZelkoDeleteObject((ptr), (label)); (ptr) = nullptr; } while (0)

// The single manager that routes labels to allocators.
class MemoryManager
{
public:
    // Per-thread set-up with the size of the thread's scratch block; the first call on the main
    // thread also creates the label allocators.
    static void ThreadInitialize(size_t tempAllocatorSize);
    // Per-thread clean-up; on the main thread, shutdown of the manager.
    static void ThreadCleanup();
    // Main-thread set-up with a 1 MB scratch block, when it has not run yet.
    void EnsureMainThreadInitialized();
    void FrameMaintenance(bool cleanup);
};

MemoryManager& GetMemoryManager();

// Stand-in routing: every label is served by the system heap until the labelled allocators exist.
#include "Runtime/Memory/MemoryManager.h"
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
uint64_t EffectiveAlignment(uint64_t align) { return ((align - 1) | 15) + 1; }
}

void* MallocWithLabel(uint64_t size, uint64_t align, MemLabelId, uint32_t, const char*, int)
{
    if (size == 0)
        size = 1;
    void* p = nullptr;
    if (posix_memalign(&p, EffectiveAlignment(align), size) != 0)
        return nullptr;
    return p;
}

void* ReallocWithLabel(void* ptr, uint64_t size, uint64_t align, MemLabelId label, uint32_t options, const char* file, int line)
{
    if (ptr == nullptr)
        return MallocWithLabel(size, align, label, options, file, line);
    if (size == 0)
    {
        FreeWithLabel(ptr, label);
        return nullptr;
    }
    void* p = MallocWithLabel(size, align, label, options, file, line);
    if (p == nullptr)
        return nullptr;
    size_t old = malloc_usable_size(ptr);
    memcpy(p, ptr, old < size ? old : size);
    free(ptr);
    return p;
}

void FreeWithLabel(void* ptr, MemLabelId)
{
    free(ptr);
}

void* operator new(size_t size, MemLabelId label, size_t align, const char* file, int line)
{
    return MallocWithLabel(size, align, label, kAllocateOptionNone, file, line);
}
void* operator new[](size_t size, MemLabelId label, size_t align, const char* file, int line)
{
    return MallocWithLabel(size, align, label, kAllocateOptionNone, file, line);
}
void operator delete(void* ptr, MemLabelId label, size_t, const char*, int) noexcept { FreeWithLabel(ptr, label); }
void operator delete[](void* ptr, MemLabelId label, size_t, const char*, int) noexcept { FreeWithLabel(ptr, label); }

void MemoryManager::ThreadInitialize(size_t) {}
void MemoryManager::ThreadCleanup() {}
void MemoryManager::EnsureMainThreadInitialized() {}
void MemoryManager::FrameMaintenance(bool) {}

MemoryManager& GetMemoryManager()
{
    static MemoryManager manager;
    return manager;
}

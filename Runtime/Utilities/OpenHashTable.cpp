#include "Runtime/Utilities/OpenHashTable.h"
#include <sys/mman.h>

alignas(8) const uint32_t kOpenHashSharedEmptyBucket[1] = {0xFFFFFFFFu};

namespace
{
constexpr uint64_t kLargePage = uint64_t(2) << 20;
}

void* OpenHashAllocateArray(uint64_t bytes, uint64_t align, MemLabelId label)
{
    if (bytes < kLargePage)
        return ContainerAllocate(bytes, align, label, __FILE__, __LINE__);
    // The block takes a large page more than the array, so that the array can start on a
    // boundary with the block's start stored in front of it. The slack is never written and
    // stays unbacked.
    char* block = static_cast<char*>(ContainerAllocate(bytes + kLargePage, 8, label, __FILE__, __LINE__));
    char* array = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(block) + sizeof(char*) + kLargePage - 1) & ~uintptr_t(kLargePage - 1));
    memcpy(array - sizeof(char*), &block, sizeof(char*));
    // Only advice: without large pages the array works the same.
    madvise(array, bytes, MADV_HUGEPAGE);
    return array;
}

void OpenHashFreeArray(void* array, uint64_t bytes, MemLabelId label)
{
    if (bytes < kLargePage)
    {
        FreeWithLabel(array, label);
        return;
    }
    char* block;
    memcpy(&block, static_cast<char*>(array) - sizeof(char*), sizeof(char*));
    FreeWithLabel(block, label);
}

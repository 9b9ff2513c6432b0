/*
 * Carves equal blocks out of large bubbles and threads the free ones into a linked list stored
 * inside the blocks themselves. Allocate pops the head of that list and calls AddBubble when the
 * list is empty; Deallocate pushes onto the head, so the block freed last is handed out first. A
 * separate process-wide list of pool pointers is created and deleted by init and cleanup
 * callbacks, and registering a pool needs that list to exist.
 */
#include "Runtime/Memory/MemoryPool.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
dynamic_array<MemoryPool*>* s_RegisteredPools = nullptr;

void CreateRegisteredPools(void*)
{
    s_RegisteredPools = ZELKO_NEW(dynamic_array<MemoryPool*>, kMemPoolAlloc)(kMemPoolAlloc);
}

// The list goes; the pools belong to their owners.
void DestroyRegisteredPools(void*)
{
    ZELKO_DELETE(s_RegisteredPools, kMemPoolAlloc);
}

InitCleanupRegistry::Node s_RegisteredPoolsNode;
RegisterInitCleanup s_RegisteredPoolsRegistration(s_RegisteredPoolsNode, &CreateRegisteredPools, &DestroyRegisteredPools, 0);

void* NextFree(void* block)
{
    // Copied bytewise because a block need not be aligned for a pointer: with 12-byte blocks the
    // second starts at offset 12.
    void* next;
    memcpy(&next, block, sizeof(next));
    return next;
}

void SetNextFree(void* block, void* next)
{
    memcpy(block, &next, sizeof(next));
}
}

// A block has at least 8 bytes so that it can hold its link while free. Bubbles are rounded up to
// multiples of 4096: 5000 becomes 8192, which holds 341 blocks of 24 bytes and leaves 8 bytes
// unused. No bubble is taken until the first Allocate.
MemoryPool::MemoryPool(MemLabelId label_, bool, const char*, int blockSize_, int bubbleSize_, int alignment_)
    : blockSize(blockSize_ < 8 ? 8 : blockSize_)
    , bubbleSize(((bubbleSize_ + 4095) / 4096) * 4096)
    , blocksPerBubble(0)
    , bubbles(label_)
    , freeList(nullptr)
    , allowGrowth(true)
    , alignment(alignment_)
    , label(label_)
{
    blocksPerBubble = bubbleSize / blockSize;
}

void* MemoryPool::Allocate(size_t size)
{
    ZELKO_FAIL_IF(size_t(uint32_t(blockSize)) < size, nullptr, "requested larger amount than block size! requested: %d, blocksize: %d",
                  int(size), blockSize);
    if (freeList == nullptr)
        AddBubble();
    if (freeList == nullptr)
        return nullptr;
    void* block = freeList;
    freeList = NextFree(block);
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    // The block must come from this pool and be released once per allocation, since its first
    // bytes are overwritten with the link here.
    SetNextFree(block, freeList);
    freeList = block;
}

void MemoryPool::AddBubble()
{
    if (!allowGrowth)
        return;
    // A block larger than a bubble would be linked in front of the bubble.
    ZELKO_FAIL_IF_VOID(blocksPerBubble == 0, "MemoryPool: block size %d does not fit a bubble of %d bytes", blockSize, bubbleSize);
    char* bubble = static_cast<char*>(MallocWithLabel(uint64_t(bubbleSize), uint64_t(alignment), label, kAllocateOptionNone, __FILE__, __LINE__));
    ZELKO_FAIL_IF_VOID(bubble == nullptr, "out of memory!");
    bubbles.push_back(bubble);
    for (int32_t k = 0; k + 1 < blocksPerBubble; ++k)
        SetNextFree(bubble + size_t(k) * size_t(blockSize), bubble + size_t(k + 1) * size_t(blockSize));
    // The last block takes over the old list, so free blocks from earlier bubbles would stay
    // reachable.
    SetNextFree(bubble + size_t(blocksPerBubble - 1) * size_t(blockSize), freeList);
    freeList = bubble;
}

void MemoryPool::Reset()
{
    for (void* bubble : bubbles)
        FreeWithLabel(bubble, label);
    bubbles.clear_dealloc();
    // The list runs through the memory just freed, so it must be emptied before the next Allocate
    // reads its head.
    freeList = nullptr;
}

void RegisterMemoryPool(MemoryPool* pool)
{
    ZELKO_FAIL_IF_VOID(s_RegisteredPools == nullptr,
                       "RegisterMemoryPool: the list of registered pools does not exist outside start-up and shutdown");
    s_RegisteredPools->push_back(pool);
}

void UnregisterMemoryPool(MemoryPool* pool)
{
    if (s_RegisteredPools == nullptr)
        return;
    for (size_t i = 0; i < s_RegisteredPools->size(); ++i)
        if ((*s_RegisteredPools)[i] == pool)
        {
            // Erasing shifts the later entries down, so the search ends here; a pool registered
            // twice stays listed once.
            s_RegisteredPools->erase(s_RegisteredPools->begin() + long(i));
            return;
        }
}

const dynamic_array<MemoryPool*>* GetRegisteredMemoryPools()
{
    return s_RegisteredPools;
}

#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

// Hands out fixed-size blocks carved from large chunks (bubbles) and recycles freed blocks through
// a free list kept in the blocks' own first 8 bytes. Memory goes back to the system only on Reset
// or destruction; blocks stay valid until then. No lock: one thread at a time, under its owner's
// locking.
class MemoryPool
{
public:
    // The flag and the name are not kept.
    MemoryPool(MemLabelId label, bool threadCheck, const char* name, int blockSize, int bubbleSize, int alignment = 16);
    ~MemoryPool() { Reset(); }
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block of the pool's block size; null (logged) when size exceeds it or no memory is left.
    void* Allocate(size_t size);
    void* Allocate() { return Allocate(size_t(blockSize)); }
    void Deallocate(void* block);
    // Frees every bubble and empties the free list.
    void Reset();

    void SetAllowGrowth(bool allow) { allowGrowth = allow; }
    int GetBlockSize() const { return blockSize; }
    int GetBubbleSize() const { return bubbleSize; }
    int GetBlocksPerBubble() const { return blocksPerBubble; }
    size_t GetBubbleCount() const { return bubbles.size(); }

private:
    void AddBubble();

    int32_t blockSize;
    int32_t bubbleSize;
    int32_t blocksPerBubble;
    dynamic_array<void*> bubbles;
    void* freeList;
    bool allowGrowth;
    int32_t alignment;
    MemLabelId label;
};

// Appends the pool to the process-wide list of registered pools.
void RegisterMemoryPool(MemoryPool* pool);
// Takes the pool out of that list (an owner destroying a listed pool calls it first); a pool not
// listed, or no list, changes nothing.
void UnregisterMemoryPool(MemoryPool* pool);
// The registered pools, in registration order; null before start-up and after shutdown.
const dynamic_array<MemoryPool*>* GetRegisteredMemoryPools();

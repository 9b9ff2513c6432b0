#pragma once
// The memory of the kit's dynamic actors and of its shapes: slots of one size in chunks of kit
// memory, handed out in address order while none was freed, so that the step's loops over the
// actors and their contacts, which walk them mostly in creation order, read memory that lies in a
// row instead of between the program's other objects. A freed slot is handed out again first;
// once every slot is free the next ones are handed out from the first chunk's start again. Chunks
// stay until the slab goes, which needs every slot free. One owner, the program's thread.
#include "Platform/PhysicsKit/KitArray.h"

#include <cstddef>

namespace physkit
{
namespace internal
{
class KitSlab
{
public:
    // Slots of at least the given size, on cache-line boundaries.
    explicit KitSlab(size_t slotSize);
    KitSlab(const KitSlab&) = delete;
    KitSlab& operator=(const KitSlab&) = delete;
    ~KitSlab();

    // A slot; null when no memory is left.
    void* Allocate();
    // The slot must come from this slab and be in use.
    void Free(void* slot);
    PxU32 GetLiveCount() const { return m_Live; }

private:
    static constexpr size_t kLine = 64;
    static constexpr PxU32 kSlotsPerChunk = 64;

    struct FreeSlot
    {
        FreeSlot* next;
    };

    char* ChunkStart(PxU32 chunk) const;

    size_t m_SlotSize;
    // The blocks as the allocator gave them; each chunk starts on the first line boundary in its block.
    KitArray<void*> m_Blocks;
    FreeSlot* m_Free = nullptr;
    // The next slot never handed out since the slab was last empty.
    PxU32 m_NextChunk = 0;
    PxU32 m_NextSlot = 0;
    PxU32 m_Live = 0;
};
}
}

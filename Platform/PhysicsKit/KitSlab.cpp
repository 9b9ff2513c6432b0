#include "Platform/PhysicsKit/KitSlab.h"
#include "Platform/PhysicsKit/KitInternal.h"

#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_SLAB_POISONS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KIT_SLAB_POISONS 1
#endif
#if defined(KIT_SLAB_POISONS)
#include <sanitizer/asan_interface.h>
#endif

namespace physkit
{
namespace internal
{
namespace
{
// A free slot is out of bounds for the address sanitizer, except for its link while it is listed:
// a freed actor still being used is then reported as it would be without the slab.
void MarkSlotFree(void* slot, size_t size, size_t linkSize)
{
#if defined(KIT_SLAB_POISONS)
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(slot) + linkSize, size - linkSize);
#else
    (void)slot;
    (void)size;
    (void)linkSize;
#endif
}

void MarkSlotUsed(void* slot, size_t size)
{
#if defined(KIT_SLAB_POISONS)
    ASAN_UNPOISON_MEMORY_REGION(slot, size);
#else
    (void)slot;
    (void)size;
#endif
}
}

KitSlab::KitSlab(size_t slotSize) : m_SlotSize((slotSize + kLine - 1) / kLine * kLine)
{
}

KitSlab::~KitSlab()
{
    if (m_Live != 0)
        KIT_REPORT(eINTERNAL_ERROR, "KitSlab: %u actors are still alive when their memory goes.", m_Live);
    for (PxU32 i = 0; i < m_Blocks.Size(); ++i)
    {
        MarkSlotUsed(ChunkStart(i), m_SlotSize * kSlotsPerChunk);
        FreeBlock(m_Blocks[i]);
    }
}

char* KitSlab::ChunkStart(PxU32 chunk) const
{
    const uintptr_t block = reinterpret_cast<uintptr_t>(m_Blocks[chunk]);
    return reinterpret_cast<char*>((block + kLine - 1) & ~uintptr_t(kLine - 1));
}

void* KitSlab::Allocate()
{
    void* slot = nullptr;
    if (m_Free != nullptr)
    {
        slot = m_Free;
        m_Free = m_Free->next;
    }
    else
    {
        if (m_NextSlot == kSlotsPerChunk)
        {
            ++m_NextChunk;
            m_NextSlot = 0;
        }
        if (m_NextChunk == m_Blocks.Size())
        {
            void* block = AllocateBlock(m_SlotSize * kSlotsPerChunk + kLine, "KitSlab");
            if (block == nullptr)
                return nullptr;
            if (!m_Blocks.PushBack(block))
            {
                FreeBlock(block);
                return nullptr;
            }
            MarkSlotFree(ChunkStart(m_NextChunk), m_SlotSize * kSlotsPerChunk, 0);
        }
        slot = ChunkStart(m_NextChunk) + m_SlotSize * m_NextSlot;
        ++m_NextSlot;
    }
    MarkSlotUsed(slot, m_SlotSize);
    ++m_Live;
    return slot;
}

void KitSlab::Free(void* slot)
{
    if (slot == nullptr)
        return;
    --m_Live;
    if (m_Live == 0)
    {
        // Every slot is free: the next actors take the slots from the start again, in a row.
        MarkSlotFree(slot, m_SlotSize, 0);
        m_Free = nullptr;
        m_NextChunk = 0;
        m_NextSlot = 0;
        return;
    }
    FreeSlot* entry = static_cast<FreeSlot*>(slot);
    entry->next = m_Free;
    m_Free = entry;
    MarkSlotFree(slot, m_SlotSize, sizeof(FreeSlot));
}
}
}

#include "Runtime/Memory/HandleAllocator.h"
#include "Runtime/Logging/LogAssert.h"

HandleAllocator::HandleAllocator(MemLabelId label)
    : slots(label), freeHead(0)
{
    ReserveSlotZero();
}

HandleAllocator::~HandleAllocator()
{
    Clear();
    freeHead = 0xFFFFFFFFu;
}

void HandleAllocator::ReserveSlotZero()
{
    slots.push_back(kIndexMask);
    freeHead = 1;
}

uint32_t HandleAllocator::Allocate()
{
    // A cleared allocator starts over.
    if (slots.empty())
        ReserveSlotZero();
    if (freeHead == slots.size())
    {
        if (freeHead > kIndexMask)
        {
            ErrorString("HandleAllocator: all handle slots are in use");
            return 0;
        }
        slots.push_back((freeHead + 1) & kIndexMask);
    }
    // The free list only ever links slots that exist; its end is the next slot to append.
    Assert(freeHead != 0 && freeHead < slots.size());
    uint32_t index = freeHead;
    uint32_t word = slots[index];
    freeHead = word & kIndexMask;
    uint32_t version = ((word >> kVersionShift) + 1) & 0xFF;
    uint32_t handle = index | (version << kVersionShift);
    slots[index] = handle;
    return handle;
}

void HandleAllocator::PushFree(uint32_t index)
{
    Assert(index != 0 && index < slots.size());
    slots[index] = (slots[index] & ~kIndexMask) | freeHead;
    freeHead = index;
}

void HandleAllocator::Free(uint32_t handle)
{
    // A handle that is not the slot's current one (stale, freed already, or never issued) would
    // link a free slot into the free list twice.
    if (!IsValid(handle))
        return;
    PushFree(handle & kIndexMask);
}

void HandleAllocator::ReleaseIndex(uint32_t index)
{
    if (index == 0 || index >= slots.size() || (slots[index] & kIndexMask) != index)
        return;
    PushFree(index);
}

void HandleAllocator::FreeAll()
{
    for (uint32_t index = 1; index < slots.size(); ++index)
        if ((slots[index] & kIndexMask) == index)
            PushFree(index);
}

void HandleAllocator::Clear()
{
    slots.clear_dealloc();
}

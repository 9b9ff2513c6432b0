#include "Runtime/Memory/HandleAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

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
        ZELKO_FAIL_IF(freeHead > kIndexMask, 0, "HandleAllocator: all handle slots are in use");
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
    CheckSlotAfterMutation(index);
    return handle;
}

void HandleAllocator::PushFree(uint32_t index)
{
    Assert(index != 0 && index < slots.size());
    slots[index] = (slots[index] & ~kIndexMask) | freeHead;
    freeHead = index;
    CheckSlotAfterMutation(index);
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
    CheckAfterMutation();
}

void HandleAllocator::Clear()
{
    slots.clear_dealloc();
}

bool HandleAllocator::Validate(core::string& problem) const
{
    problem.clear();
    if (slots.empty())
        return true;
    if (slots[0] != kIndexMask)
    {
        problem = Format("slot 0 holds %08x, not the reserved mark", slots[0]);
        return false;
    }
    const uint32_t size = uint32_t(slots.size());
    // A free slot never holds its own index in its low bits (that marks a slot in use), so the
    // walk below tells the two apart; it visits at most size slots before it must have ended.
    dynamic_array<uint8_t> onList(slots.get_memory_label());
    onList.resize_initialized(size, 0);
    uint32_t index = freeHead;
    while (index != size)
    {
        if (index == 0 || index > size)
        {
            problem = Format("the free list reaches slot %u, outside 1..%u", index, size);
            return false;
        }
        if ((slots[index] & kIndexMask) == index)
        {
            problem = Format("the free list reaches slot %u, which is in use", index);
            return false;
        }
        if (onList[index] != 0)
        {
            problem = Format("the free list reaches slot %u twice", index);
            return false;
        }
        onList[index] = 1;
        index = slots[index] & kIndexMask;
    }
    for (uint32_t slot = 1; slot < size; ++slot)
        if (onList[slot] == 0 && (slots[slot] & kIndexMask) != slot)
        {
            problem = Format("slot %u is neither in use nor on the free list", slot);
            return false;
        }
    return true;
}

void HandleAllocator::CheckSlotAfterMutation(uint32_t index) const
{
#if ZELKO_ENABLE_ASSERTS
    const uint32_t size = uint32_t(slots.size());
    const bool inUse = (slots[index] & kIndexMask) == index;
    if (freeHead == 0 || freeHead > size)
        AssertString(Format("The handle table is inconsistent: its free list starts at slot %u, outside 1..%u.", freeHead, size).c_str());
    else if (inUse == (freeHead == index))
        AssertString(Format("The handle table is inconsistent: slot %u is %s but %s the free list's head.", index,
                            inUse ? "in use" : "free", inUse ? "is" : "is not").c_str());
#else
    static_cast<void>(index);
#endif
}

void HandleAllocator::CheckAfterMutation() const
{
#if ZELKO_ENABLE_ASSERTS
    core::string problem;
    if (!Validate(problem))
        AssertString(Format("The handle table is inconsistent: %s.", problem.c_str()).c_str());
#endif
}

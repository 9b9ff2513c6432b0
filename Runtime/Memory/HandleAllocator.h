#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Issues 32-bit handles of a 24-bit slot index and an 8-bit version, so that a handle whose slot
// has been reused is recognised as stale. A slot in use holds its own handle; a free slot holds the
// index of the next free slot. Slot 0 is reserved, so handle 0 is never issued.
// Freeing a stale or already freed handle is ignored. No lock: one thread at a time, under its
// owner's locking. Where assertions are on, each change checks the slots it touched and FreeAll
// checks the whole table.
class HandleAllocator
{
public:
    static constexpr uint32_t kIndexMask = 0x00FFFFFF;
    static constexpr uint32_t kVersionShift = 24;

    explicit HandleAllocator(MemLabelId label);
    ~HandleAllocator();
    HandleAllocator(const HandleAllocator&) = delete;
    HandleAllocator& operator=(const HandleAllocator&) = delete;

    // A fresh handle; 0 when all 16,777,215 slots are in use.
    uint32_t Allocate();
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    bool IsValid(uint32_t handle) const
    {
        uint32_t index = handle & kIndexMask;
        return index < slots.size() && slots[index] == handle;
    }
    void Free(uint32_t handle);
    void ReleaseIndex(uint32_t index);
    // Frees every slot in use; the highest one becomes the head of the free list.
    void FreeAll();
    // Releases the slot array's storage.
    void Clear();

    // Whether the slots agree with the free list: slot 0 reserved, the free list linking only
    // free slots, each once, and ending at the first slot not yet made, and every slot off the
    // list holding its own handle. False with the first rule broken (and its slot) in problem.
    // Linear in the slots.
    bool Validate(core::string& problem) const;

private:
    friend struct HandleAllocatorTestAccess;
    void PushFree(uint32_t index);
    // The rules a change can break at the slot it touched; an assertion names the one broken.
    void CheckSlotAfterMutation(uint32_t index) const;
    void CheckAfterMutation() const;
    void ReserveSlotZero();

    dynamic_array<uint32_t> slots;
    uint32_t freeHead;
};

#pragma once
#include "Runtime/Memory/AllocatorLock.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/PointerSet.h"

// Serves NewDelete, that is every global operator new and delete, straight from the system
// heap. The system heap cannot say safely whether a foreign pointer is one of its blocks, so
// each block carries a 16-byte header {address tag | log2 of the offset to the system block;
// size}, and Contains answers from that tag. The tag is read only when it lies on the pointer's
// own 4 KB page; blocks that start within 16 bytes of a page are listed apart and found in that
// list instead, so a foreign pointer never makes it read memory in front of a page.
// Invariant: a live block's tag word matches its own user address; a released block's does not.
// Threading: any thread; the system heap locks for itself, the page-start list has its own lock.
// It keeps no statistics.
class IphoneNewLabelAllocator final : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name) : BaseAllocator(name) {}

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

private:
    void* Place(void* raw, size_t offset, size_t size);
    bool IsOwnBlock(const void* p) const;
    void FreeBlock(void* p);

    mutable AllocatorSpinLock m_PageStartLock;
    PointerSet m_PageStartBlocks;
};

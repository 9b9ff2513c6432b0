#pragma once
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/LiveBlockBitmap.h"

// Serves NewDelete, that is every global operator new and delete, straight from the system
// heap. The system heap cannot say safely whether a foreign pointer is one of its blocks, so the
// allocator keeps the exact set of its live user pointers and answers Contains from it alone:
// nothing in front of a pointer is read until the set says the block is one of ours. Each
// block carries a 16-byte header {requested size; offset of the user pointer in the system
// block}. Blocks of 16-byte alignment come from the thread block cache.
// Invariant: a user pointer is in the set exactly while its block is live.
// Threading: any thread; the system heap locks for itself and the set is lock-free.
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
    void FreeBlock(void* p);

    LiveBlockBitmap m_Live;
};

#pragma once
#include "Runtime/Memory/BaseAllocator.h"

// Serves NewDelete, that is every global operator new and delete, straight from the system
// heap. The system heap cannot say safely whether a foreign pointer is one of its blocks, so
// each block carries a 16-byte header {address tag | log2 of the offset to the system block;
// size}, and Contains answers from that tag alone. It keeps no statistics.
// Invariant: a live block's tag word matches its own user address; a released block's does not.
// Threading: any thread; the system heap locks for itself.
class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name) : BaseAllocator(name) {}

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    // The same checks without a virtual call, for the release path of operator delete.
    static bool OwnsBlock(const void* p);
    static void FreeBlock(void* p);
};

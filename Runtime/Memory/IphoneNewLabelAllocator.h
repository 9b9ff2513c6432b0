#pragma once
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/LiveBlockBitmap.h"
#include "Runtime/Memory/ThreadBlockCache.h"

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

    // The bodies of Allocate with an alignment of at most 16 and of TryDeallocate, for the global
    // operator new and delete to call without the virtual dispatch.
    void* AllocateAligned16(size_t size)
    {
        void* raw = ThreadBlockCache::Allocate(size + kHeaderSize);
        return raw != nullptr ? Place(raw, kHeaderSize, size) : nullptr;
    }
    bool TryDeallocateInline(void* p)
    {
        if (!m_Live.Forget(p))
            return false;
        FreeBlock(p);
        return true;
    }

private:
    struct SystemBlockHeader
    {
        uint64_t size;
        uint64_t offset;
    };
    static constexpr size_t kHeaderSize = sizeof(SystemBlockHeader);
    static SystemBlockHeader* HeaderOf(const void* p)
    {
        return reinterpret_cast<SystemBlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize);
    }

    void* Place(void* raw, size_t offset, size_t size)
    {
        char* user = static_cast<char*>(raw) + offset;
        SystemBlockHeader* h = HeaderOf(user);
        h->size = size;
        h->offset = offset;
        // Hint measured by bench/MemoryBenchmarks.cpp (NewDelete32B_1T).
        if (!m_Live.Record(user)) [[unlikely]]
        {
            std::free(raw);
            return nullptr;
        }
        return user;
    }
    // The block leaves the set before its memory goes back, so an address the system hands out
    // again is never taken for the old block.
    void FreeBlock(void* p)
    {
        const SystemBlockHeader* h = HeaderOf(p);
        if (h->offset == kHeaderSize)
            ThreadBlockCache::Free(static_cast<char*>(p) - kHeaderSize, h->size + kHeaderSize);
        else
            std::free(static_cast<char*>(p) - h->offset);
    }

    LiveBlockBitmap m_Live;
};

#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include "Runtime/Memory/MemoryLabels.h"

// The one interface every animation blob is carved from. Allocate answers a block of at least
// size bytes aligned to alignment (a power of two), or null; Deallocate gives a block back where
// the allocator frees piece by piece. No virtual destructor: allocators are destroyed by their
// concrete type. Not thread-safe: one user at a time.
class RuntimeBaseAllocator
{
public:
    RuntimeBaseAllocator() = default;
    RuntimeBaseAllocator(const RuntimeBaseAllocator&) = delete;
    RuntimeBaseAllocator& operator=(const RuntimeBaseAllocator&) = delete;

    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;

    // Typed helpers over Allocate: raw storage for count elements of T (no construction).
    template<class T>
    T* AllocateArray(size_t count, size_t alignment = alignof(T))
    {
        return count == 0 || count > SIZE_MAX / sizeof(T) ? nullptr : static_cast<T*>(Allocate(count * sizeof(T), alignment));
    }

protected:
    ~RuntimeBaseAllocator() = default;
};

// A new T in its default state, its padding zeroed as well (so blobs are the same bytes run to run),
// from allocator (a RuntimeBaseAllocator, as the readers carry it in their user data); null when
// there is no allocator or it cannot supply the record.
template<class T>
T* NewBlobRecord(void* allocator, size_t alignment = alignof(T))
{
    if (allocator == nullptr)
        return nullptr;
    void* memory = static_cast<RuntimeBaseAllocator*>(allocator)->Allocate(sizeof(T), alignment);
    if (memory == nullptr)
        return nullptr;
    memset(memory, 0, sizeof(T));
    return new (memory) T;
}

namespace Morvane::memory
{
// count zeroed elements of T (plain data) aligned to alignment; null for none or no room.
template<class T>
T* NewZeroedArray(size_t count, size_t alignment, RuntimeBaseAllocator& allocator)
{
    T* array = allocator.AllocateArray<T>(count, alignment);
    if (array != nullptr)
        memset(static_cast<void*>(array), 0, count * sizeof(T));
    return array;
}

// Gives pointer back unless it is null.
inline void DeallocateIfAny(RuntimeBaseAllocator& allocator, void* pointer)
{
    if (pointer != nullptr)
        allocator.Deallocate(pointer);
}

// One labelled heap allocation per request; scratch data of one call or one job.
class HeapAllocator final : public RuntimeBaseAllocator
{
public:
    explicit HeapAllocator(MemLabelId label) : m_Label(label) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;

private:
    MemLabelId m_Label;
};

// A chain of blocks owned by one asset: allocations come from the tail block only, a request that
// does not fit there starts a new block (the rest of the old one is abandoned), and memory goes back
// only all at once through Reset or the destructor. Deallocate does nothing.
class ChainedAllocator final : public RuntimeBaseAllocator
{
public:
    ChainedAllocator(size_t blockSize, MemLabelId label) : m_BlockSize(blockSize), m_Label(label) {}
    ~ChainedAllocator() { Reset(); }

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    // Appends one block of exactly size usable bytes, for a blob whose total is known.
    void Reserve(size_t size);
    void Reset();

    // For tests and statistics: the number of blocks and the tail's capacity.
    size_t GetBlockCount() const;
    size_t GetTailCapacity() const { return m_Tail == nullptr ? 0 : m_Tail->capacity; }

private:
    struct Block
    {
        Block* next;
        uint8_t* dataStart;
        size_t capacity;
    };
    static_assert(sizeof(Block) == 24);

    Block* NewBlock(size_t capacity, size_t alignment);
    void Append(Block* block);

    Block* m_Head = nullptr;
    Block* m_Tail = nullptr;
    uint8_t* m_Cursor = nullptr;
    size_t m_BlockSize;
    MemLabelId m_Label;
};

// Reserves one block for a blob whose writer stated its size (0: none), unless a reader finds the
// size beyond what the rest of the stored object could hold (twice its bytes left, plus a block),
// as a damaged file may claim: then the blob takes the allocator's ordinary blocks.
template<class TransferFunction>
void ReserveStoredBlob(TransferFunction& transfer, ChainedAllocator& allocator, uint32_t storedSize)
{
    uint64_t limit = uint64_t(0xffffffffu);
    if constexpr (TransferFunction::kIsReading)
        limit = 2u * transfer.GetCache().GetBytesLeft() + 4096u;
    if (storedSize != 0 && uint64_t(storedSize) <= limit)
        allocator.Reserve(storedSize);
}

// A bump pointer inside one buffer the caller sized in advance and still owns. Allocate answers
// null, without moving, for the first piece that does not fit. Deallocate does nothing.
class InPlaceAllocator final : public RuntimeBaseAllocator
{
public:
    InPlaceAllocator(void* buffer, size_t size)
        : m_Cursor(static_cast<uint8_t*>(buffer)), m_Base(static_cast<uint8_t*>(buffer)), m_Size(size) {}

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    size_t GetUsed() const { return size_t(m_Cursor - m_Base); }

private:
    uint8_t* m_Cursor;
    uint8_t* m_Base;
    size_t m_Size;
};
} // namespace Morvane::memory

#pragma once
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryLabels.h"

// A thread's scratch allocator: a LIFO bump allocator over one block from the system heap.
// Each allocation has a 16-byte header {previous top, size << 1 | released}; what does not
// fit goes to the allocator of the fallback label. Released memory below the top is reclaimed
// only when the top comes down to it.
// Invariant: the top is null or a live allocation, and every allocation above a live one is
// live or released. Threading: used only by the thread that owns it.
class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, MemLabelId fallbackLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override { TryDeallocate(p); }
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    void FrameMaintenance(bool cleanup) override;

    bool InBlock(const void* p) const
    {
        return static_cast<const char*>(p) >= m_Block && static_cast<const char*>(p) < m_Block + m_BlockSize;
    }
    const void* GetTop() const { return m_LastAlloc; }

    // The hot path, inlined for callers that hold the thread's allocator directly.
    void* TryAllocateInBlock(size_t size, size_t align)
    {
        char* freePos = m_LastAlloc != nullptr ? m_LastAlloc + SizeOf(m_LastAlloc) : m_Block;
        char* aligned = reinterpret_cast<char*>(AlignPointerValue(reinterpret_cast<uintptr_t>(freePos), align));
        const size_t headerRoom = AlignSize(16, align);
        const size_t piece = AlignSize(size + headerRoom, align);
        if (size >= (size_t(1) << 31) || aligned < m_Block || aligned > m_Block + m_BlockSize ||
            static_cast<size_t>(m_Block + m_BlockSize - aligned) < piece)
            return nullptr;
        char* user = aligned + headerRoom;
        Header* h = HeaderOf(user);
        h->previous = m_LastAlloc;
        h->sizeAndReleased = static_cast<uint32_t>(size << 1);
        m_LastAlloc = user;
        RegisterAllocationData(size, 16);
        return user;
    }

    // Releases p when it is the top allocation; false (nothing done) otherwise.
    bool TryReleaseTop(void* p)
    {
        if (p != m_LastAlloc || p == nullptr)
            return false;
        Header* h = HeaderOf(p);
        RegisterDeallocationData(h->sizeAndReleased >> 1, 16);
        h->sizeAndReleased |= 1;
        char* top = h->previous;
        while (top != nullptr && IsReleased(top))
            top = HeaderOf(top)->previous;
        m_LastAlloc = top;
        return true;
    }

private:
    struct Header
    {
        char* previous;
        uint32_t sizeAndReleased;
        uint32_t unused;
    };
    static Header* HeaderOf(const void* p) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - 16); }
    static size_t SizeOf(const void* p) { return HeaderOf(p)->sizeAndReleased >> 1; }
    static bool IsReleased(const void* p) { return (HeaderOf(p)->sizeAndReleased & 1) != 0; }
    BaseAllocator* FallbackAllocator() const;

    char* m_Block;
    uint64_t m_BlockSize;
    uint64_t m_ConfiguredSize;
    MemLabelId m_FallbackLabel;
    char* m_LastAlloc = nullptr;
};

/*
 * Serves allocations from the top of one block and passes what does not fit to the fallback
 * label's allocator. Headers chain each allocation to the one below it, and m_LastAlloc is the top
 * of that chain. Releasing the top moves it down past entries already marked released; releasing
 * anything lower only sets its mark. An address inside the block is therefore handled here, and
 * other addresses go to the fallback.
 */
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include <cstring>

StackAllocator::StackAllocator(size_t blockSize, MemLabelId fallbackLabel, const char* name)
    : BaseAllocator(name)
    , m_Block(static_cast<char*>(LowLevelAllocator::Malloc(blockSize)))
    , m_BlockSize(m_Block != nullptr ? blockSize : 0)
    , m_ConfiguredSize(blockSize)
    , m_FallbackLabel(fallbackLabel)
{
    m_TotalReservedMemory = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Block);
}

BaseAllocator* StackAllocator::FallbackAllocator() const
{
    return GetMemoryManager().GetAllocator(m_FallbackLabel);
}

void* StackAllocator::Allocate(size_t size, int align)
{
    if (void* p = TryAllocateInBlock(size, align))
        return p;
    BaseAllocator* fallback = FallbackAllocator();
    // Raises the alignment to at least 16: 8 becomes 16, while 32 stays 32.
    return fallback != nullptr ? fallback->Allocate(size, ((align - 1) | 15) + 1) : nullptr;
}

bool StackAllocator::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    if (TryReleaseTop(p))
        return true;
    if (InBlock(p))
    {
        RegisterDeallocationData(SizeOf(p), 16);
        // With a, b and c stacked, releasing b only marks it; releasing c later brings the top
        // down to a.
        HeaderOf(p)->sizeAndReleased |= 1;
        return true;
    }
    if (BaseAllocator* fallback = FallbackAllocator())
        fallback->Deallocate(p);
    return true;
}

void* StackAllocator::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (!InBlock(p))
    {
        BaseAllocator* fallback = FallbackAllocator();
        return fallback != nullptr ? fallback->Reallocate(p, size, align < 16 ? 16 : align) : nullptr;
    }
    const size_t oldSize = SizeOf(p);
    const bool aligned = (reinterpret_cast<uintptr_t>(p) & static_cast<uintptr_t>(align - 1)) == 0;
    // Any allocation may shrink in place, but only the top may grow, since others have a neighbour
    // above. The size limit keeps the shifted size within 32 bits.
    if ((oldSize >= size || p == m_LastAlloc) && aligned && size < (size_t(1) << 31))
    {
        const uintptr_t topEnd = AlignPointerValue(reinterpret_cast<uintptr_t>(m_LastAlloc) + SizeOf(m_LastAlloc), align);
        const uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_Block + m_BlockSize);
        const size_t room = topEnd < blockEnd ? blockEnd - topEnd : 0;
        // In a 1024-byte block, a top allocation of 100 bytes at offset 16 ends at 116, aligned to
        // 128 for 16. That leaves 896 bytes of room, so sizes up to 995 stay in place.
        if (oldSize + room > size)
        {
            Header* h = HeaderOf(p);
            h->sizeAndReleased = static_cast<uint32_t>(size << 1) | (h->sizeAndReleased & 1);
            m_TotalRequestedBytes += size;
            m_TotalRequestedBytes -= oldSize;
            UpdatePeak();
            return p;
        }
    }
    void* fresh = Allocate(size, align);
    if (fresh == nullptr)
        return nullptr;
    std::memcpy(fresh, p, oldSize < size ? oldSize : size);
    // Released only after the copy; when no new memory was found, the old allocation stays valid.
    TryDeallocate(p);
    return fresh;
}

bool StackAllocator::Contains(const void* p) const
{
    if (p != nullptr && p == m_LastAlloc)
        return true;
    // With no top there is no live allocation, so an address in the block does not count as
    // contained.
    if (m_LastAlloc != nullptr && InBlock(p))
        return true;
    BaseAllocator* fallback = FallbackAllocator();
    return fallback != nullptr && fallback->Contains(p);
}

size_t StackAllocator::GetPtrSize(const void* p) const
{
    return SizeOf(p);
}

void StackAllocator::FrameMaintenance(bool)
{
    // Resizing may move the block, which would break the addresses held by headers and callers, so
    // the stack must be empty. The sizes differ when the constructor got no block, and this tries
    // again.
    if (m_LastAlloc != nullptr || m_BlockSize == m_ConfiguredSize)
        return;
    char* block = static_cast<char*>(LowLevelAllocator::Realloc(m_Block, m_ConfiguredSize));
    if (block == nullptr)
        return;
    m_Block = block;
    m_BlockSize = m_ConfiguredSize;
    m_TotalReservedMemory = m_BlockSize;
}

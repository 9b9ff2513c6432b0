/*
 * Supplies animation memory in three ways: one engine heap allocation per request, bump allocation
 * through a chain of heap blocks, and bump allocation inside a caller's buffer. Both bump forms
 * pad the cursor up to the requested alignment, test the room left, then advance. When that test
 * fails, the chain starts a new tail block, while the in-place form answers null and leaves its
 * cursor alone.
 */
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// The bytes from address up to the next multiple of alignment (a power of two).
size_t PaddingTo(uintptr_t address, size_t alignment)
{
    const uintptr_t mask = uintptr_t(alignment) - 1;
    // Unsigned negation wraps, so the mask leaves the distance up: address 20 with alignment 16
    // gives 12, and an aligned address gives 0.
    return size_t((uintptr_t(0) - address) & mask);
}

constexpr size_t kHeaderSize = 24;
} // namespace

namespace Morvane::memory
{
void* HeapAllocator::Allocate(size_t size, size_t alignment)
{
    return MallocWithLabel(size, alignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void HeapAllocator::Deallocate(void* pointer)
{
    if (pointer != nullptr)
        FreeWithLabel(pointer, m_Label);
}

ChainedAllocator::Block* ChainedAllocator::NewBlock(size_t capacity, size_t alignment)
{
    // Header, then padding up to the alignment, then the data, the whole rounded to 16; a capacity
    // whose total does not fit in a size is refused rather than wrapped to a small block.
    const size_t blockAlignment = alignment > 16 ? alignment : 16;
    // Alignment 16 gives 32 bytes of header room and alignment 64 gives 64, so dataStart is as
    // aligned as the block itself.
    const size_t headerRoom = (kHeaderSize + blockAlignment - 1) & ~(blockAlignment - 1);
    if (capacity > SIZE_MAX - headerRoom - 15)
        return nullptr;
    const size_t total = headerRoom + ((capacity + 15) & ~size_t(15));
    void* memory = MallocWithLabel(total, blockAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->dataStart = static_cast<uint8_t*>(memory) + headerRoom;
    block->capacity = capacity;
    return block;
}

void ChainedAllocator::Append(Block* block)
{
    if (m_Tail == nullptr)
        m_Head = block;
    else
        m_Tail->next = block;
    m_Tail = block;
    m_Cursor = block->dataStart;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (m_Tail != nullptr)
    {
        const uintptr_t cursor = reinterpret_cast<uintptr_t>(m_Cursor);
        const uintptr_t end = reinterpret_cast<uintptr_t>(m_Tail->dataStart) + m_Tail->capacity;
        const size_t padding = PaddingTo(cursor, alignment);
        // Padding is tested first; otherwise subtracting it from the room could wrap to a huge
        // size and let the request through.
        if (padding <= end - cursor && size <= end - cursor - padding)
        {
            m_Cursor += padding + size;
            return m_Cursor - size;
        }
    }
    Block* block = NewBlock(size > m_BlockSize ? size : m_BlockSize, alignment);
    if (block == nullptr)
        return nullptr;
    Append(block);
    m_Cursor += size;
    return block->dataStart;
}

void ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return;
    // A failure here is silent: the tail stays as it was and later requests take Allocate's usual
    // path.
    Block* block = NewBlock(size, 16);
    if (block != nullptr)
        Append(block);
}

void ChainedAllocator::Reset()
{
    for (Block* block = m_Head; block != nullptr;)
    {
        // The link lives inside the block, so it is read before the block is freed.
        Block* next = block->next;
        FreeWithLabel(block, m_Label);
        block = next;
    }
    m_Head = m_Tail = nullptr;
    m_Cursor = nullptr;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_Head; block != nullptr; block = block->next)
        ++count;
    return count;
}

void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    const uintptr_t cursor = reinterpret_cast<uintptr_t>(m_Cursor);
    const size_t used = size_t(m_Cursor - m_Base);
    const size_t padding = PaddingTo(cursor, alignment);
    if (padding > m_Size - used || size > m_Size - used - padding)
        return nullptr;
    m_Cursor += padding + size;
    return m_Cursor - size;
}
} // namespace Morvane::memory

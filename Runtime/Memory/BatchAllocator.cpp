/*
 * Keeps a running total while entries are added, so each offset is final at once, and Commit has
 * just to add the block's address.
 */
#include "Runtime/Memory/BatchAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include <cstring>

int BatchAllocator::AddAtOffset(size_t fieldOffset, int parent, size_t elementSize, size_t count, size_t align)
{
    ZELKO_FAIL_IF(m_EntryCount >= kMaxEntries, -1, "BatchAllocator has no room for another entry");
    Entry& e = m_Entries[m_EntryCount];
    e.field = fieldOffset;
    e.parent = parent;
    // Rounds the running total up to align, a power of two: 20 with align 16 becomes 32.
    e.offset = (m_TotalSize + align - 1) & ~static_cast<uint64_t>(align - 1);
    e.copySize = 0;
    m_TotalSize = e.offset + elementSize * count;
    // Keeps the larger of two powers of two by joining their low-bit masks: 8 and 16 give 7 | 15 =
    // 15, plus 1 is 16.
    m_Alignment = ((align - 1) | (m_Alignment - 1)) + 1;
    return static_cast<int>(m_EntryCount++);
}

int BatchAllocator::Add(void* field, int parent, size_t elementSize, size_t count, size_t align)
{
    return AddAtOffset(reinterpret_cast<uintptr_t>(field), parent, elementSize, count, align);
}

void BatchAllocator::AlignTo64()
{
    m_TotalSize = (m_TotalSize + 63) & ~uint64_t(63);
    // An offset that is a multiple of 64 gives an aligned address only if the block itself starts
    // on 64.
    if (m_Alignment < 64)
        m_Alignment = 64;
}

void* BatchAllocator::Commit(MemLabelId label)
{
    char* block = static_cast<char*>(MallocWithLabel(m_TotalSize, m_Alignment, label, kAllocateOptionNone, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    for (uint64_t i = 0; i < m_EntryCount; ++i)
    {
        const Entry& e = m_Entries[i];
        // A root field is an absolute address, while a child's field lies in the new block, inside
        // its parent's sub-block.
        char* fieldAddress = e.parent == -1 ? reinterpret_cast<char*>(e.field) : block + m_Entries[e.parent].offset + e.field;
        char* sub = block + e.offset;
        if (e.copySize != 0)
        {
            void* previous;
            std::memcpy(&previous, fieldAddress, sizeof(previous));
            std::memcpy(sub, previous, e.copySize);
        }
        std::memcpy(fieldAddress, &sub, sizeof(sub));
    }
    return block;
}

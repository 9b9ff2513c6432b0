#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"

// Plans several sub-allocations (an object and the arrays it points to, arrays inside those),
// then makes one allocation for all of them and stores each sub-block's address into the
// pointer field it belongs to. A parent entry must be added before its children.
// Invariant: entry offsets are aligned to their own alignment and increase in entry order.
// Threading: one thread at a time.
class BatchAllocator
{
public:
    static constexpr int kMaxEntries = 64;

    BatchAllocator() = default;

    // field: the pointer field's address when parent is -1, else its offset inside the parent's
    // sub-block. Returns the new entry's index, or -1 when the batch is full.
    int Add(void* field, int parent, size_t elementSize, size_t count, size_t align);
    // Same, for an offset inside the parent's sub-block.
    int AddAtOffset(size_t fieldOffset, int parent, size_t elementSize, size_t count, size_t align);
    void AlignTo64();
    // Makes the allocation (null after the out-of-memory report) and fills the pointer fields;
    // the caller releases the returned root pointer with the same label.
    void* Commit(MemLabelId label);

    uint64_t GetTotalSize() const { return m_TotalSize; }
    uint64_t GetAlignment() const { return m_Alignment; }
    uint64_t GetOffset(int entry) const { return m_Entries[entry].offset; }

private:
    struct Entry
    {
        uint64_t field;
        int32_t parent;
        uint64_t offset;
        uint64_t copySize;
    };

    uint64_t m_TotalSize = 0;
    uint64_t m_EntryCount = 0;
    uint64_t m_Alignment = 4;
    Entry m_Entries[kMaxEntries];
};

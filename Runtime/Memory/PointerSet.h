#pragma once
#include <cstddef>
#include <cstdint>

// An open-addressing set of non-null pointers over system memory, for allocators that must
// know exactly which blocks are theirs before they read a block's header.
// Invariant: the table is at most half full, counting removed entries; it is rehashed (and
// only then grown) when that would be exceeded. Threading: none; the
// owner locks.
class PointerSet
{
public:
    PointerSet() = default;
    ~PointerSet();
    PointerSet(const PointerSet&) = delete;
    PointerSet& operator=(const PointerSet&) = delete;

    // False when the system refused memory to grow the table.
    bool Insert(const void* p);
    bool Remove(const void* p);
    bool Contains(const void* p) const;
    size_t Size() const { return m_Count; }
    size_t Capacity() const { return m_Capacity; }

private:
    size_t Find(uintptr_t key) const;
    bool Grow();

    uintptr_t* m_Slots = nullptr;
    size_t m_Capacity = 0;
    size_t m_Count = 0;
    size_t m_Used = 0;
};

/*
 * Keeps pointers in a power-of-two table searched by linear probing. Insert, Remove and Contains
 * all rely on Find, which stops at the key or at the first empty slot; Insert calls Grow
 * beforehand so that an empty slot is there to stop at. The values 0 and 1 mark empty and removed
 * slots, so neither can be stored as a pointer.
 */
#include "Runtime/Memory/PointerSet.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include <cstring>

namespace
{
constexpr uintptr_t kEmpty = 0;
constexpr uintptr_t kRemoved = 1;

inline size_t Hash(uintptr_t key)
{
    // The product of a 16-byte aligned address ends in four zero bits, and the mask keeps only low
    // bits; folding in higher bits spreads such keys over the table.
    uint64_t h = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29));
}
}

PointerSet::~PointerSet()
{
    LowLevelAllocator::Free(m_Slots);
}

size_t PointerSet::Find(uintptr_t key) const
{
    const size_t mask = m_Capacity - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask)
    {
        if (m_Slots[i] == key || m_Slots[i] == kEmpty)
            return i;
    }
}

bool PointerSet::Grow()
{
    // Removed entries are dropped by the rehash; the table doubles only when live entries
    // would fill more than a quarter of it.
    size_t capacity = m_Capacity == 0 ? 64 : m_Capacity;
    // With 64 slots and 32 used, 15 live entries are rehashed at the same size, while 16 double it
    // to 128.
    if ((m_Count + 1) * 4 > capacity)
        capacity *= 2;
    uintptr_t* slots = static_cast<uintptr_t*>(LowLevelAllocator::Malloc(capacity * sizeof(uintptr_t)));
    if (slots == nullptr)
        return false;
    std::memset(slots, 0, capacity * sizeof(uintptr_t));
    uintptr_t* old = m_Slots;
    const size_t oldCapacity = m_Capacity;
    // Find reads these members, so the new table must be in place before the old entries are put
    // back.
    m_Slots = slots;
    m_Capacity = capacity;
    m_Used = m_Count;
    for (size_t i = 0; i < oldCapacity; ++i)
    {
        if (old[i] > kRemoved)
            m_Slots[Find(old[i])] = old[i];
    }
    LowLevelAllocator::Free(old);
    return true;
}

bool PointerSet::Insert(const void* p)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(p);
    if ((m_Used + 1) * 2 > m_Capacity && !Grow())
        return false;
    const size_t i = Find(key);
    if (m_Slots[i] == key)
        return true;
    m_Slots[i] = key;
    ++m_Count;
    ++m_Used;
    return true;
}

bool PointerSet::Remove(const void* p)
{
    if (m_Capacity == 0)
        return false;
    const size_t i = Find(reinterpret_cast<uintptr_t>(p));
    if (m_Slots[i] == kEmpty)
        return false;
    // An empty mark would cut off keys that were probed past this slot. m_Used stays as it is,
    // because the mark still lengthens probes.
    m_Slots[i] = kRemoved;
    --m_Count;
    return true;
}

bool PointerSet::Contains(const void* p) const
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(p);
    // Find could stop at a removed mark when asked for 1, so marker values are ruled out first.
    return m_Capacity != 0 && key > kRemoved && m_Slots[Find(key)] == key;
}

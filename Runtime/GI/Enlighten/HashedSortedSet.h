#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/IntroSort.h"
#include "Runtime/Utilities/SpookyHash.h"

// A list of hash-keyed elements filled in any order and compared whole. Every element starts with
// a 16-byte key, read as two unsigned 64-bit words and ordered by the first, then the second.
// Appends and removals only mark the list unsorted and its content hash stale; the first read
// after them (iteration, Find, Difference, GetContentHash) sorts the elements once, drops all but
// one of each key and, for the hash, chains SpookyHash128 over the sorted keys. Two lists with
// equal keys have equal content hashes, so Difference recognises them with one comparison.
// A plain value of one thread; reads may sort, so even they are not for several threads at once.
template<class T>
class HashedSortedSet
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) >= 16, "an element starts with its 16-byte key");

public:
    typedef T* iterator;

    HashedSortedSet() : m_Items(kMemGI) {}

    // A zero-filled element at the end, for the caller to fill.
    T& Append()
    {
        m_Unsorted = true;
        m_HashStale = true;
        T& element = m_Items.emplace_back();
        std::memset(static_cast<void*>(&element), 0, sizeof(T));
        return element;
    }
    void Append(const Hash128& key) { std::memcpy(static_cast<void*>(&Append()), &key, sizeof(key)); }

    void EnsureSorted()
    {
        if (!m_Unsorted)
            return;
        m_Unsorted = false;
        if (m_Items.size() < 2)
            return;
        IntroSort(m_Items.begin(), m_Items.end(), [](const T& a, const T& b) { return Less(KeyOf(a), KeyOf(b)); });
        size_t kept = 1;
        for (size_t i = 1; i < m_Items.size(); ++i)
        {
            if (KeyOf(m_Items[i]) != KeyOf(m_Items[kept - 1]))
                m_Items[kept++] = m_Items[i];
        }
        m_Items.resize_uninitialized(kept);
    }

    iterator begin()
    {
        EnsureSorted();
        return m_Items.begin();
    }
    iterator end()
    {
        EnsureSorted();
        return m_Items.end();
    }
    size_t size()
    {
        EnsureSorted();
        return m_Items.size();
    }
    bool empty() const { return m_Items.empty(); }

    // The element with the key, or end().
    iterator Find(const Hash128& key)
    {
        EnsureSorted();
        T* first = m_Items.begin();
        size_t count = m_Items.size();
        while (count > 0)
        {
            const size_t half = count / 2;
            if (Less(KeyOf(first[half]), key))
            {
                first += half + 1;
                count -= half + 1;
            }
            else
                count = half;
        }
        return first != m_Items.end() && KeyOf(*first) == key ? first : m_Items.end();
    }

    // The place the element with the key was removed from, or end() when there was none; the last
    // element moves into it, so the list is unsorted afterwards.
    iterator Remove(const Hash128& key)
    {
        T* found = Find(key);
        if (found == m_Items.end())
            return found;
        if (m_Items.size() > 1)
            *found = m_Items.back();
        m_Items.resize_uninitialized(m_Items.size() - 1);
        m_Unsorted = true;
        m_HashStale = true;
        return found;
    }

    // Removes the elements with these keys (absent ones are skipped): each found index is noted
    // first, then from the largest index down the last element moves into it. The index list lives
    // on the stack for up to kStackIndices keys and in a temporary allocation beyond. The list is
    // unsorted afterwards.
    static constexpr size_t kStackIndices = 499;
    void RemoveKeys(const Hash128* keys, size_t count)
    {
        if (count == 0)
            return;
        EnsureSorted();
        size_t stackIndices[kStackIndices];
        dynamic_array<size_t> heapIndices(kMemTempAlloc);
        size_t* indices = stackIndices;
        if (count > kStackIndices)
        {
            heapIndices.resize_uninitialized(count);
            indices = heapIndices.data();
        }
        size_t found = 0;
        for (size_t i = 0; i < count; ++i)
        {
            T* element = Find(keys[i]);
            if (element != m_Items.end())
                indices[found++] = size_t(element - m_Items.begin());
        }
        IntroSort(indices, indices + found, [](size_t a, size_t b) { return a < b; });
        for (size_t i = found; i-- > 0;)
        {
            // A key listed twice names one index twice: it goes once.
            if (i + 1 < found && indices[i] == indices[i + 1])
                continue;
            m_Items[indices[i]] = m_Items.back();
            m_Items.resize_uninitialized(m_Items.size() - 1);
        }
        m_Unsorted = true;
        m_HashStale = true;
    }

    Hash128 GetContentHash()
    {
        if (!m_HashStale)
            return m_ContentHash;
        EnsureSorted();
        Hash128 running;
        for (const T& element : m_Items)
        {
            const Hash128 key = KeyOf(element);
            SpookyHash128(key.bytes, sizeof(key.bytes), &running.u64[0], &running.u64[1]);
        }
        m_ContentHash = running;
        m_HashStale = false;
        return m_ContentHash;
    }

    // Appends the elements only other holds to added and those only this list holds to removed;
    // answers their count. Lists of equal content answer 0 at the cost of a hash comparison.
    size_t Difference(HashedSortedSet& other, dynamic_array<T>& added, dynamic_array<T>& removed)
    {
        if (GetContentHash() == other.GetContentHash())
            return 0;
        const T* mine = m_Items.begin();
        const T* mineEnd = m_Items.end();
        const T* theirs = other.m_Items.begin();
        const T* theirsEnd = other.m_Items.end();
        size_t count = 0;
        while (mine != mineEnd || theirs != theirsEnd)
        {
            if (theirs == theirsEnd || (mine != mineEnd && Less(KeyOf(*mine), KeyOf(*theirs))))
                removed.push_back(*mine++);
            else if (mine == mineEnd || Less(KeyOf(*theirs), KeyOf(*mine)))
                added.push_back(*theirs++);
            else
            {
                ++mine;
                ++theirs;
                continue;
            }
            ++count;
        }
        return count;
    }

    // No elements and no storage; the next read recomputes everything.
    void Clear()
    {
        m_Items.clear_dealloc();
        m_Unsorted = true;
        m_HashStale = true;
    }

    static Hash128 KeyOf(const T& element)
    {
        Hash128 key;
        std::memcpy(key.bytes, &element, sizeof(key.bytes));
        return key;
    }

private:
    static bool Less(const Hash128& a, const Hash128& b)
    {
        return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
    }

    dynamic_array<T> m_Items;
    bool m_Unsorted = false;
    Hash128 m_ContentHash;
    bool m_HashStale = false;
};

// A map whose value follows its 16-byte key in each element.
template<class T>
using HashedSortedMap = HashedSortedSet<T>;

#pragma once
// Takes or gives back references on objects that come mixed among a few, as ReferenceRun does
// for runs of equal pointers: Add(object) stands for one reference; the counts of up to Slots
// distinct objects gather, and each goes in one change of its object's count when its slot is
// needed for another object (the oldest slot goes first), at Flush, or when the tally is
// destroyed. For holders that name a handful of shared objects in turn (nodes drawing with four
// materials one after the other), where a run would change a count for nearly every holder, and
// on a count other threads change too, each change costs a cache line passed between cores. The
// same rules as a run: a release tally gives back references the caller holds, a retain tally
// takes references on objects something else keeps alive until it flushes. One thread.
#include <cstdint>

template<class T, bool Retain, int Slots = 4>
class ReferenceTally
{
public:
    ReferenceTally() = default;
    ReferenceTally(const ReferenceTally&) = delete;
    ReferenceTally& operator=(const ReferenceTally&) = delete;
    ~ReferenceTally() { Flush(); }

    // Null stands for no reference.
    void Add(T* object)
    {
        if (object == nullptr)
            return;
        for (int slot = 0; slot < m_Used; ++slot)
            if (m_Objects[slot] == object)
            {
                ++m_Counts[slot];
                return;
            }
        int slot = m_Used;
        if (m_Used == Slots)
        {
            slot = m_Oldest;
            Apply(slot);
            m_Oldest = m_Oldest + 1 == Slots ? 0 : m_Oldest + 1;
        }
        else
            ++m_Used;
        m_Objects[slot] = object;
        m_Counts[slot] = 1;
    }
    void Flush()
    {
        for (int slot = 0; slot < m_Used; ++slot)
            Apply(slot);
        m_Used = 0;
        m_Oldest = 0;
    }

private:
    void Apply(int slot)
    {
        if constexpr (Retain)
            m_Objects[slot]->AddRef(m_Counts[slot]);
        else
            m_Objects[slot]->Release(m_Counts[slot]);
    }

    T* m_Objects[Slots] = {};
    int32_t m_Counts[Slots] = {};
    int m_Used = 0;
    int m_Oldest = 0;
};

template<class T>
using ReleaseTally = ReferenceTally<T, false>;
template<class T>
using RetainTally = ReferenceTally<T, true>;

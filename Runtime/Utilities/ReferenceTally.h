#pragma once
// Takes or gives back references on a sequence of reference-counted objects: Add(object) stands
// for one reference; the counts of up to Slots distinct objects gather, and each goes in one
// change of its object's count when its slot is needed for another object (the oldest slot goes
// first), at Flush, or when the tally is destroyed. One slot (a ReferenceRun) changes a count once
// a run of equal pointers; more slots serve holders that name a handful of shared objects in turn
// (nodes drawing with four materials one after the other), where a run would change a count for
// nearly every holder, and on a count other threads change too, each change costs a cache line
// passed between cores. A release tally gives back references the caller holds and hands over
// (deferring is safe: the caller holds them until then; nothing goes early); a retain tally takes
// references on objects that something else keeps alive until it flushes. T needs
// Release(int32_t count) or AddRef(int32_t count). One thread: a tally is a local of the loop
// that walks the holders.
#include <cstdint>

template<class T, bool Retain, int Slots = 4>
class ReferenceTally
{
    static_assert(Slots >= 1, "a tally holds at least one object");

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

template<class T, bool Retain>
using ReferenceRun = ReferenceTally<T, Retain, 1>;
template<class T>
using ReleaseRun = ReferenceRun<T, false>;
template<class T>
using RetainRun = ReferenceRun<T, true>;
template<class T>
using ReleaseTally = ReferenceTally<T, false>;
template<class T>
using RetainTally = ReferenceTally<T, true>;

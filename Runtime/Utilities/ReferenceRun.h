#pragma once
// Takes or gives back references on a sequence of reference-counted objects, one change of an
// object's count for each run of equal pointers: Add(object) stands for one reference; the
// references of the current run are taken or given back when a different object comes, at Flush,
// or when the run is destroyed. A release run gives back references the caller holds and hands
// over (deferring is safe: the caller holds them until then; nothing goes early); a retain run
// takes references on objects that something else keeps alive until the run flushes. T needs
// Release(int32_t count) or AddRef(int32_t count). One thread: a run is a local of the loop that
// walks the holders.
#include <cstdint>

template<class T, bool Retain>
class ReferenceRun
{
public:
    ReferenceRun() = default;
    ReferenceRun(const ReferenceRun&) = delete;
    ReferenceRun& operator=(const ReferenceRun&) = delete;
    ~ReferenceRun() { Flush(); }

    // Null stands for no reference (its run changes nothing).
    void Add(T* object)
    {
        if (object == m_Object)
        {
            ++m_Count;
            return;
        }
        Flush();
        m_Object = object;
        m_Count = 1;
    }
    void Flush()
    {
        if (m_Object != nullptr)
        {
            if constexpr (Retain)
                m_Object->AddRef(m_Count);
            else
                m_Object->Release(m_Count);
        }
        m_Object = nullptr;
        m_Count = 0;
    }

private:
    T* m_Object = nullptr;
    int32_t m_Count = 0;
};

template<class T>
using ReleaseRun = ReferenceRun<T, false>;
template<class T>
using RetainRun = ReferenceRun<T, true>;

#pragma once
// Gives back references held on a sequence of reference-counted objects, one change of an
// object's count for each run of equal pointers: Add(object) stands for one reference the caller
// holds and hands over; the references of the current run go back when a different object comes,
// at Flush, or when the run is destroyed. Deferring is safe because the caller still holds every
// reference it handed over until then; nothing is released early. T needs Release(int32_t count).
// One thread: a run is a local of the loop that walks the holders.
#include <cstdint>

template<class T>
class ReleaseRun
{
public:
    ReleaseRun() = default;
    ReleaseRun(const ReleaseRun&) = delete;
    ReleaseRun& operator=(const ReleaseRun&) = delete;
    ~ReleaseRun() { Flush(); }

    // Null stands for no reference (its run releases nothing).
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
            m_Object->Release(m_Count);
        m_Object = nullptr;
        m_Count = 1;
    }

private:
    T* m_Object = nullptr;
    int32_t m_Count = 0;
};

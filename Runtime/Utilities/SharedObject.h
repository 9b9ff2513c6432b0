#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Prefetch.h"

// Release operation of reference-counted objects: destroys the object and frees it with the label
// it was allocated with.
template<class T>
struct SharedObjectDeleteReleaseOp
{
    static void Release(T* object, MemLabelId label)
    {
        object->~T();
        FreeWithLabel(object, label);
    }
};

// Reference-counted base: the label the object was allocated with and a count that starts at 1.
// Releasing the last reference hands the object to ReleaseOp. With ThreadSafe the count changes
// atomically and the last release happens after every other holder's use; otherwise one thread at
// a time may hold and release references.
template<class T, bool ThreadSafe, class ReleaseOp>
class SharedObject
{
public:
    explicit SharedObject(MemLabelId label) : m_Label(label), m_RefCount(1) {}
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    // Has no effect in the base.
    virtual void ReservedHook() {}
    virtual ~SharedObject() {}

    void AddRef() { AddRef(1); }
    // Takes count references (count >= 1) in one change of the count.
    void AddRef(int32_t count)
    {
        if constexpr (ThreadSafe)
            m_RefCount.fetch_add(count, std::memory_order_relaxed);
        else
            m_RefCount.store(m_RefCount.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
    }
    // Asks for the count's cache line for writing, ahead of a change of the count: a holder about
    // to take references on many objects has the lines on the way together, where each atomic
    // change alone waits for its line to arrive.
    void PrefetchCount() const { PrefetchForWriting(&m_RefCount); }
    void Release() { Release(1); }
    // Gives back count references (count >= 1) in one change of the count: what count calls of
    // Release do, for a holder that took the references one by one and lets them go together.
    void Release(int32_t count)
    {
        if constexpr (ThreadSafe)
        {
            // Sequentially consistent: a full barrier before the destruction, in a form the
            // thread sanitizer follows (it does not model stand-alone fences).
            if (m_RefCount.fetch_sub(count, std::memory_order_seq_cst) != count)
                return;
        }
        else
        {
            const int32_t left = m_RefCount.load(std::memory_order_relaxed) - count;
            m_RefCount.store(left, std::memory_order_relaxed);
            if (left != 0)
                return;
        }
        MemLabelId label = m_Label;
        ReleaseOp::Release(static_cast<T*>(this), label);
    }
    // Acquire: a holder that reads 1 sees every other holder's use finished before it writes
    // (the releases are sequentially consistent).
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount;
};

// The reference-counted base of objects shared between threads.
template<class T, class ReleaseOp = SharedObjectDeleteReleaseOp<T> >
class ThreadSharedObject : public SharedObject<T, true, ReleaseOp>
{
public:
    explicit ThreadSharedObject(MemLabelId label) : SharedObject<T, true, ReleaseOp>(label) {}
};

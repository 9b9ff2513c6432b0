#pragma once
#include <atomic>
#include "Runtime/Utilities/SharedObject.h"

// Control block shared by an object and the holders of weak references to it. The object clears
// the target when it dies; the block lives until the last reference is released. Any thread may
// take and release references and read the target (atomically); the target is cleared by the
// thread that destroys the object.
class WeakPtrSharedData : public ThreadSharedObject<WeakPtrSharedData>
{
public:
    explicit WeakPtrSharedData(MemLabelId label) : ThreadSharedObject<WeakPtrSharedData>(label) {}
    virtual void* GetTargetPointer() const = 0;
};

// A weak reference to a T that owns a WeakPtr<T>::SharedData: null once the target is gone.
// Same thread rule as the shared data; one holder object is used by one thread at a time.
template<class T>
class WeakPtr
{
public:
    class SharedData : public WeakPtrSharedData
    {
    public:
        SharedData(MemLabelId label, T* target) : WeakPtrSharedData(label), m_Target(target) {}
        void* GetTargetPointer() const override { return GetTarget(); }
        T* GetTarget() const { return m_Target.load(std::memory_order_acquire); }
        // Called by the target when it dies, before it releases its own reference.
        void ClearTarget() { m_Target.store(nullptr, std::memory_order_release); }

    private:
        std::atomic<T*> m_Target;
    };

    WeakPtr() : m_Data(nullptr) {}
    explicit WeakPtr(SharedData* data) : m_Data(data)
    {
        if (m_Data != nullptr)
            m_Data->AddRef();
    }
    WeakPtr(const WeakPtr& other) : WeakPtr(other.m_Data) {}
    WeakPtr& operator=(const WeakPtr& other)
    {
        if (other.m_Data != nullptr)
            other.m_Data->AddRef();
        if (m_Data != nullptr)
            m_Data->Release();
        m_Data = other.m_Data;
        return *this;
    }
    ~WeakPtr()
    {
        if (m_Data != nullptr)
            m_Data->Release();
    }

    T* Get() const { return m_Data != nullptr ? m_Data->GetTarget() : nullptr; }

private:
    SharedData* m_Data;
};

#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// A global manager of the type in its table slot for the test, reset to its defaults; the slot's
// previous manager is back afterwards.
template<class T>
class ManagerScope
{
public:
    explicit ManagerScope(int slot) : m_Slot(slot), m_Previous(GetManagerFromTable(slot))
    {
        m_Manager = CreateObject<T>();
        m_Manager->Reset();
        SetManagerInTable(slot, m_Manager);
    }
    ~ManagerScope()
    {
        SetManagerInTable(m_Slot, m_Previous);
        DeleteObject(m_Manager);
    }
    ManagerScope(const ManagerScope&) = delete;
    ManagerScope& operator=(const ManagerScope&) = delete;
    T& operator*() { return *m_Manager; }
    T* operator->() { return m_Manager; }

private:
    int m_Slot;
    GameManager* m_Previous;
    T* m_Manager;
};

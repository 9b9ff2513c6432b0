#pragma once
#include <cstdint>

// A pointer stored as the distance in bytes from itself to its target (0 = null), so that a graph
// of plain structures stays valid when copied or moved as one block. Copying an OffsetPtr alone
// does not keep its target; it is a member of blob structures only.
template<class T>
class OffsetPtr
{
public:
    typedef T value_type;
    static constexpr bool kIsOffsetPtr = true;

    OffsetPtr() = default;
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    T* Get() const { return m_Offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + m_Offset); }
    void Set(T* target) { m_Offset = target == nullptr ? 0 : reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this); }
    bool IsNull() const { return m_Offset == 0; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

private:
    int64_t m_Offset = 0;
};

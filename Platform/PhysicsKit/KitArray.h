#pragma once
// A growable array of plain values (copied by memcpy) in kit memory, its storage aligned as the
// values ask (cache-line records then take one line each). Insertion order is kept: the kit's
// report and iteration orders follow it. A failed growth leaves the array as it was and returns
// false. Not thread-safe; one owner.
#include "Platform/PhysicsKit/KitInternal.h"

#include <cstdint>
#include <cstring>

namespace physkit
{
namespace internal
{
// A growable array of plain values in kit memory.
template<class T>
class KitArray
{
public:
    KitArray() = default;
    KitArray(const KitArray&) = delete;
    KitArray& operator=(const KitArray&) = delete;
    ~KitArray() { FreeBlock(m_Block); }

    PxU32 Size() const { return m_Size; }
    T& operator[](PxU32 i) { return m_Data[i]; }
    const T& operator[](PxU32 i) const { return m_Data[i]; }
    bool PushBack(const T& value)
    {
        if (m_Size == m_Capacity)
        {
            const PxU32 capacity = m_Capacity == 0 ? 16 : m_Capacity * 2;
            void* block = AllocateBlock(sizeof(T) * capacity + (kAlignment - kBlockAlignment), "KitArray");
            if (block == nullptr)
                return false;
            const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kAlignment - 1) & ~uintptr_t(kAlignment - 1);
            T* data = reinterpret_cast<T*>(start);
            if (m_Size != 0)
                std::memcpy(static_cast<void*>(data), m_Data, sizeof(T) * m_Size);
            FreeBlock(m_Block);
            m_Block = block;
            m_Data = data;
            m_Capacity = capacity;
        }
        m_Data[m_Size++] = value;
        return true;
    }
    // Order is kept: the report and iteration orders follow insertion.
    void Remove(const T& value)
    {
        for (PxU32 i = 0; i < m_Size; ++i)
            if (m_Data[i] == value)
            {
                std::memmove(static_cast<void*>(m_Data + i), m_Data + i + 1, sizeof(T) * (m_Size - i - 1));
                --m_Size;
                return;
            }
    }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    void Clear() { m_Size = 0; }
    // Keeps the first count values.
    void Truncate(PxU32 count)
    {
        if (count < m_Size)
            m_Size = count;
    }

private:
    // Kit blocks come 16-byte aligned; more is found inside a larger block.
    static constexpr size_t kBlockAlignment = 16;
    static constexpr size_t kAlignment = alignof(T) > kBlockAlignment ? alignof(T) : kBlockAlignment;

    void* m_Block = nullptr;
    T* m_Data = nullptr;
    PxU32 m_Size = 0;
    PxU32 m_Capacity = 0;
};
}
}

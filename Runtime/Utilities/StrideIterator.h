#pragma once
// A cursor over values of T that lie a fixed number of bytes apart (one channel of interleaved
// vertices). A null pointer with stride 0 is the empty cursor. Plain value.
#include <cstddef>
#include <cstdint>

template<class T>
class StrideIterator
{
public:
    StrideIterator() = default;
    StrideIterator(void* pointer, uint32_t stride) : m_Pointer(static_cast<uint8_t*>(pointer)), m_Stride(stride) {}

    T& operator*() const { return *reinterpret_cast<T*>(m_Pointer); }
    T* operator->() const { return reinterpret_cast<T*>(m_Pointer); }
    T& operator[](size_t i) const { return *reinterpret_cast<T*>(m_Pointer + i * m_Stride); }
    StrideIterator& operator++()
    {
        m_Pointer += m_Stride;
        return *this;
    }
    StrideIterator operator+(size_t n) const { return StrideIterator(m_Pointer + n * m_Stride, m_Stride); }
    bool operator==(const StrideIterator& other) const { return m_Pointer == other.m_Pointer; }
    bool operator!=(const StrideIterator& other) const { return m_Pointer != other.m_Pointer; }

    void* GetPointer() const { return m_Pointer; }
    uint32_t GetStride() const { return m_Stride; }
    bool IsNull() const { return m_Pointer == nullptr; }

private:
    uint8_t* m_Pointer = nullptr;
    uint32_t m_Stride = 0;
};

// The same over a stride known when compiling (an interleaved layout of fixed record size), so an
// index costs an add and a constant multiply.
template<class T, uint32_t Stride>
class FixedStrideIterator
{
public:
    FixedStrideIterator() = default;
    explicit FixedStrideIterator(void* pointer) : m_Pointer(static_cast<uint8_t*>(pointer)) {}

    T& operator*() const { return *reinterpret_cast<T*>(m_Pointer); }
    T& operator[](size_t i) const { return *reinterpret_cast<T*>(m_Pointer + i * Stride); }
    FixedStrideIterator operator+(size_t n) const { return FixedStrideIterator(m_Pointer + n * Stride); }
    bool IsNull() const { return m_Pointer == nullptr; }

private:
    uint8_t* m_Pointer = nullptr;
};

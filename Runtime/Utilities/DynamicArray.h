#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Utilities/ContainerAllocation.h"
#include "Runtime/Utilities/CoreString.h"

// The engine's growable array. Storage is allocated with the array's label and grows by
// doubling; it may also wrap storage owned by someone else (bit 63 of m_capacity), which is
// copied into a block of the array's own at the first growth and never freed or reallocated.
// Invariant: m_size <= capacity(). Elements are relocated bytewise (memcpy, realloc), so T must
// be relocatable by copying its bytes; elements that need it are constructed and destroyed one by
// one, and element types with a (source, label) constructor are copied with the array's label.
// Not synchronised: one thread at a time may change an array.
// Align is the storage alignment; 0 means the element type's own.
template<class T, size_t Align = 0>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef size_t size_type;

    static constexpr size_t kAlignment = Align == 0 ? alignof(T) : Align;
    static constexpr size_t kNotOwnedBit = size_t(1) << 63;
    static constexpr bool kPassByValue = std::is_trivially_copyable_v<T> && sizeof(T) <= 16;

    dynamic_array() : m_data(nullptr), m_label(kMemDynamicArray), m_size(0), m_capacity(0) {}
    explicit dynamic_array(MemLabelId label) : m_data(nullptr), m_label(label), m_size(0), m_capacity(0) {}
    dynamic_array(size_t count, const T& value, MemLabelId label = kMemDynamicArray) : dynamic_array(label) { ResizeFill(count, value, true); }
    dynamic_array(std::initializer_list<T> values, MemLabelId label = kMemDynamicArray) : dynamic_array(label) { assign(values.begin(), values.end()); }
    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_label) { assign(other.begin(), other.end()); }
    dynamic_array(const dynamic_array& other, MemLabelId label) : dynamic_array(label) { assign(other.begin(), other.end()); }
    dynamic_array(dynamic_array&& other) noexcept
        : m_data(other.m_data), m_label(other.m_label), m_size(other.m_size), m_capacity(other.m_capacity)
    {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }
    ~dynamic_array()
    {
        DestroyRange(0, m_size);
        FreeStorage();
    }

    dynamic_array& operator=(const dynamic_array& other)
    {
        Assign(other);
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept;

    // Copy of the other array's elements; this array keeps its label.
    void Assign(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
    }
    void Reserve(size_t n)
    {
        if (capacity() < n)
            Grow(n);
    }
    void PushBack(const T& element)
    {
        size_t size = m_size;
        if (__builtin_expect(size >= capacity(), 0))
        {
            // Small plain elements go by value, so the caller's variable need not live in memory.
            if constexpr (kPassByValue)
                PushBackGrowingValue(element);
            else
                PushBackGrowing(element);
            return;
        }
        ConstructCopy(m_data + size, element);
        m_size = size + 1;
    }
    void ResizeFill(size_t n, const T& value, bool exact = false);
    void ResizeZeroed(size_t n, bool exact = false) requires std::is_trivially_copyable_v<T>;
    // Frees owned storage and clears the pointer; elements are the caller's concern.
    void FreeStorage()
    {
        if (m_data != nullptr && owns_data())
            FreeWithLabel(m_data, m_label);
        m_data = nullptr;
    }
    void ClearDealloc()
    {
        DestroyRange(0, m_size);
        FreeStorage();
        m_size = 0;
        m_capacity = 0;
    }
    // Wraps plain storage of someone else, holding size elements with room for capacity.
    void AssignExternal(T* data, size_t size, size_t capacity) requires std::is_trivially_destructible_v<T>
    {
        // The top bit of the capacity is the ownership flag, so a capacity cannot reach it.
        AssertMsg((capacity & kNotOwnedBit) == 0 && size <= capacity, "dynamic_array: external storage smaller than its size");
        FreeStorage();
        m_data = data;
        m_size = size;
        m_capacity = capacity | kNotOwnedBit;
    }

    // Standard-library-style interface.
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity & ~kNotOwnedBit; }
    bool empty() const { return m_size == 0; }
    bool owns_data() const { return (m_capacity & kNotOwnedBit) == 0; }
    MemLabelId get_memory_label() const { return m_label; }
    void set_memory_label(MemLabelId label);

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T& front() { return m_data[0]; }
    const T& front() const { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }

    void reserve(size_t n) { Reserve(n); }
    void push_back(const T& element) { PushBack(element); }
    void push_back(T&& element)
    {
        if (__builtin_expect(m_size >= capacity(), 0))
        {
            // The element may live in this array; growth moves it.
            size_t index = size_t(&element - m_data);
            bool inside = &element >= m_data && &element < m_data + m_size;
            Reserve(GrowthCapacity());
            new (m_data + m_size) T(static_cast<T&&>(inside ? m_data[index] : element));
        }
        else
            new (m_data + m_size) T(static_cast<T&&>(element));
        ++m_size;
    }
    template<class... Args>
    T& emplace_back(Args&&... args)
    {
        if (__builtin_expect(m_size >= capacity(), 0))
        {
            // The arguments may refer to elements of this array, which growth moves.
            T element(static_cast<Args&&>(args)...);
            Reserve(GrowthCapacity());
            T* p = new (m_data + m_size) T(static_cast<T&&>(element));
            ++m_size;
            return *p;
        }
        T* p = new (m_data + m_size) T(static_cast<Args&&>(args)...);
        ++m_size;
        return *p;
    }
    // Appends n default (for plain types: unset) elements and returns the first.
    T* grow_uninitialized(size_t n)
    {
        size_t oldSize = m_size;
        resize_uninitialized(oldSize + n);
        return m_data + oldSize;
    }
    void pop_back()
    {
        --m_size;
        DestroyRange(m_size, m_size + 1);
    }
    void resize_initialized(size_t n, const T& value = T(), bool exact = false) { ResizeFill(n, value, exact); }
    // New plain elements are left unset; others are default-constructed.
    void resize_uninitialized(size_t n, bool exact = false);
    void clear()
    {
        DestroyRange(0, m_size);
        m_size = 0;
    }
    void clear_dealloc() { ClearDealloc(); }
    void shrink_to_fit();

    template<class InputIt>
    void assign(InputIt first, InputIt last);
    // A member template, so an explicit instantiation of the array does not instantiate it for
    // elements it refuses.
    template<class U = T> requires std::is_same_v<U, T> && std::is_trivially_destructible_v<U>
    void assign_external(U* first, U* last) { AssignExternal(first, size_t(last - first), size_t(last - first)); }
    T* insert(T* position, const T& value) { return insert(position, &value, &value + 1); }
    T* insert(T* position, const T* first, const T* last);
    T* erase(T* position) { return erase(position, position + 1); }
    T* erase(T* first, T* last);
    // Removes an element by moving the last one into its place; order is not kept.
    void erase_swap_back(T* position);
    void swap(dynamic_array& other);

private:
    size_t GrowthCapacity() const
    {
        // The shift drops the not-owned bit, so borrowed storage of c elements grows to 2c.
        size_t doubled = m_capacity << 1;
        return doubled != 0 ? doubled : 1;
    }
    void ConstructCopy(T* p, const T& source) { ConstructCopyWithLabel(p, source, m_label); }
    void DestroyRange(size_t from, size_t to)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (size_t i = from; i < to; ++i)
                m_data[i].~T();
    }
    void GrowForResize(size_t n, bool exact)
    {
        size_t cap = capacity();
        if (n > cap)
            Grow(exact || n >= cap * 2 ? n : cap * 2);
    }
    void Grow(size_t n);
    void PushBackGrowing(const T& element);
    void PushBackGrowingValue(T element)
    {
        Reserve(GrowthCapacity());
        new (m_data + m_size) T(element);
        ++m_size;
    }

    T* m_data;
    MemLabelId m_label;
    size_t m_size;
    size_t m_capacity;
};

template<class T, size_t Align>
void dynamic_array<T, Align>::Grow(size_t n)
{
    if (n > (kNotOwnedBit - 1) / sizeof(T))
        FatalContainerOutOfMemory(UINT64_MAX, m_label, __FILE__, __LINE__);
    if (!owns_data())
    {
        T* block = static_cast<T*>(ContainerAllocate(uint64_t(n) * sizeof(T), kAlignment, m_label, __FILE__, __LINE__));
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (m_size != 0)
                memcpy(static_cast<void*>(block), m_data, m_size * sizeof(T));
        }
        else
        {
            for (size_t i = 0; i < m_size; ++i)
                ConstructCopy(block + i, m_data[i]);
        }
        m_data = block;
        m_capacity = n;
        return;
    }
    m_data = static_cast<T*>(ContainerReallocate(m_data, uint64_t(n) * sizeof(T), kAlignment, m_label, __FILE__, __LINE__));
    m_capacity = n;
}

template<class T, size_t Align>
void dynamic_array<T, Align>::PushBackGrowing(const T& element)
{
    // The element may live in this array; growth moves it.
    const T* source = &element;
    bool inside = source >= m_data && source < m_data + m_size;
    size_t index = size_t(source - m_data);
    Reserve(GrowthCapacity());
    if (inside)
        source = m_data + index;
    ConstructCopy(m_data + m_size, *source);
    ++m_size;
}

template<class T, size_t Align>
dynamic_array<T, Align>& dynamic_array<T, Align>::operator=(dynamic_array&& other) noexcept
{
    if (this == &other)
        return *this;
    if (m_label != other.m_label)
    {
        Assign(other);
        return *this;
    }
    ClearDealloc();
    m_data = other.m_data;
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    other.m_data = nullptr;
    other.m_size = 0;
    other.m_capacity = 0;
    return *this;
}

template<class T, size_t Align>
void dynamic_array<T, Align>::ResizeFill(size_t n, const T& value, bool exact)
{
    if (n <= m_size)
    {
        DestroyRange(n, m_size);
        m_size = n;
        return;
    }
    if (n > capacity())
    {
        // The value may live in this array; growth moves it.
        if (&value >= m_data && &value < m_data + m_size)
        {
            T copy(value);
            ResizeFill(n, copy, exact);
            return;
        }
        GrowForResize(n, exact);
    }
    for (size_t i = m_size; i < n; ++i)
        ConstructCopy(m_data + i, value);
    m_size = n;
}

template<class T, size_t Align>
void dynamic_array<T, Align>::ResizeZeroed(size_t n, bool exact) requires std::is_trivially_copyable_v<T>
{
    GrowForResize(n, exact);
    if (n > m_size)
        memset(static_cast<void*>(m_data + m_size), 0, (n - m_size) * sizeof(T));
    m_size = n;
}

template<class T, size_t Align>
void dynamic_array<T, Align>::resize_uninitialized(size_t n, bool exact)
{
    if (n <= m_size)
    {
        DestroyRange(n, m_size);
        m_size = n;
        return;
    }
    GrowForResize(n, exact);
    if constexpr (!std::is_trivially_default_constructible_v<T>)
        for (size_t i = m_size; i < n; ++i)
            new (m_data + i) T();
    m_size = n;
}

template<class T, size_t Align>
void dynamic_array<T, Align>::set_memory_label(MemLabelId label)
{
    if (label == m_label)
        return;
    if (m_data == nullptr || !owns_data())
    {
        m_label = label;
        return;
    }
    T* block = static_cast<T*>(ContainerAllocate(uint64_t(capacity()) * sizeof(T), kAlignment, label, __FILE__, __LINE__));
    if (m_size != 0)
        memcpy(static_cast<void*>(block), static_cast<const void*>(m_data), m_size * sizeof(T));
    FreeWithLabel(m_data, m_label);
    m_data = block;
    m_label = label;
}

template<class T, size_t Align>
void dynamic_array<T, Align>::shrink_to_fit()
{
    if (!owns_data() || m_size == capacity())
        return;
    if (m_size == 0)
    {
        FreeStorage();
        m_capacity = 0;
        return;
    }
    m_data = static_cast<T*>(ContainerReallocate(m_data, uint64_t(m_size) * sizeof(T), kAlignment, m_label, __FILE__, __LINE__));
    m_capacity = m_size;
}

template<class T, size_t Align>
template<class InputIt>
void dynamic_array<T, Align>::assign(InputIt first, InputIt last)
{
    clear();
    size_t count = size_t(last - first);
    if (count > capacity())
        Grow(count);
    if constexpr (std::is_trivially_copyable_v<T> && std::is_pointer_v<InputIt>)
    {
        if (count != 0)
            memcpy(static_cast<void*>(m_data), static_cast<const void*>(&*first), count * sizeof(T));
    }
    else
    {
        for (size_t i = 0; i < count; ++i, ++first)
            ConstructCopy(m_data + i, *first);
    }
    m_size = count;
}

template<class T, size_t Align>
T* dynamic_array<T, Align>::insert(T* position, const T* first, const T* last)
{
    size_t index = size_t(position - m_data);
    size_t count = size_t(last - first);
    if (count == 0)
        return m_data + index;
    // The inserted range may live in this array; copy it out before moving the elements.
    if (first < m_data + m_size && last > m_data)
    {
        dynamic_array copy(m_label);
        copy.assign(first, last);
        return insert(m_data + index, copy.begin(), copy.end());
    }
    GrowForResize(m_size + count, false);
    memmove(static_cast<void*>(m_data + index + count), static_cast<const void*>(m_data + index), (m_size - index) * sizeof(T));
    for (size_t i = 0; i < count; ++i)
        ConstructCopy(m_data + index + i, first[i]);
    m_size += count;
    return m_data + index;
}

template<class T, size_t Align>
T* dynamic_array<T, Align>::erase(T* first, T* last)
{
    size_t index = size_t(first - m_data);
    size_t count = size_t(last - first);
    DestroyRange(index, index + count);
    // An empty range of an empty array has no storage to move (null is no argument for memmove).
    if (const size_t tail = m_size - index - count; count != 0 && tail != 0)
        memmove(static_cast<void*>(m_data + index), static_cast<const void*>(m_data + index + count), tail * sizeof(T));
    m_size -= count;
    return m_data + index;
}

template<class T, size_t Align>
void dynamic_array<T, Align>::erase_swap_back(T* position)
{
    size_t index = size_t(position - m_data);
    DestroyRange(index, index + 1);
    --m_size;
    if (index != m_size)
        memcpy(static_cast<void*>(m_data + index), static_cast<const void*>(m_data + m_size), sizeof(T));
}

template<class T, size_t Align>
void dynamic_array<T, Align>::swap(dynamic_array& other)
{
    T* data = m_data;
    MemLabelId label = m_label;
    size_t size = m_size;
    size_t capacityWord = m_capacity;
    m_data = other.m_data;
    m_label = other.m_label;
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    other.m_data = data;
    other.m_label = label;
    other.m_size = size;
    other.m_capacity = capacityWord;
}


template<class T, size_t Align>
bool operator==(const dynamic_array<T, Align>& a, const dynamic_array<T, Align>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

template<class T, size_t Align>
bool operator!=(const dynamic_array<T, Align>& a, const dynamic_array<T, Align>& b) { return !(a == b); }

extern template class dynamic_array<uint8_t>;
extern template class dynamic_array<uint32_t>;
extern template class dynamic_array<int>;
extern template class dynamic_array<core::string>;

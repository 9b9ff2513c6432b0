#pragma once
#include <cstddef>
#include <cstdint>

// A fixed-capacity array of a record (N elements in place) seen as a container, stored as a
// "staticvector": writers give the full capacity as its count; a reader's stored count is clamped
// to the capacity, the first entries are read, stored entries beyond the capacity are skipped and
// entries beyond the stored count keep their values. Remembers the count a reader met (-1 while
// none). Lives for one field's transfer; one thread.
template<class T, size_t N>
class StaticArrayRef
{
public:
    typedef T value_type;
    static constexpr const char* kStoredTypeName = "staticvector";

    explicit StaticArrayRef(T (&elements)[N]) : m_Elements(elements) {}

    size_t size() const { return m_Size; }
    T* data() const { return m_Elements; }
    T* begin() const { return m_Elements; }
    T* end() const { return m_Elements + m_Size; }
    T& operator[](size_t i) const { return m_Elements[i]; }
    void resize(size_t n, const T&)
    {
        m_StoredCount = int64_t(n);
        m_Size = n < N ? n : N;
    }
    int64_t GetStoredCount() const { return m_StoredCount; }

private:
    T* m_Elements;
    size_t m_Size = N;
    int64_t m_StoredCount = -1;
};

// Transfers a fixed-capacity array: in place for the blob kinds (kind -1, which copy memory
// layouts), as a "staticvector" for the others. Returns the count a reader met, -1 when the field
// was not stored (and the capacity for writers).
template<class TransferFunction, class T, size_t N>
int64_t TransferStaticArray(TransferFunction& transfer, T (&elements)[N], const char* name)
{
    if constexpr (TransferFunction::kTransferKind == -1)
    {
        transfer.Transfer(elements, name);
        return int64_t(N);
    }
    else
    {
        StaticArrayRef<T, N> array(elements);
        transfer.Transfer(array, name);
        return TransferFunction::kIsReading ? array.GetStoredCount() : int64_t(N);
    }
}

#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Serialization/SerializeTraits.h"

// A pointer stored as the distance in bytes from itself to its target (0 = null), so that a graph
// of plain structures stays valid when copied or moved as one block. Copying an OffsetPtr alone
// does not keep its target; it is a member of blob structures only. Offsets read from data are
// resolved through BlobBounds, never through Get, before they are trusted.
template<class T>
class OffsetPtr
{
public:
    typedef T value_type;
    static constexpr bool kIsOffsetPtr = true;

    OffsetPtr() = default;
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    // Unsigned arithmetic: an offset from data wraps instead of overflowing.
    T* Get() const { return m_Offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(this) + uint64_t(m_Offset)); }
    void Set(T* target) { m_Offset = target == nullptr ? 0 : int64_t(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(this)); }
    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

private:
    int64_t m_Offset = 0;
};

// The bytes of one stored blob. Every reader of a blob from outside data resolves its offsets here:
// the stored offset is bounded as an integer against the block before any pointer is made of it, so
// a hostile offset neither overflows nor lets an optimiser reason a range test away. Stateless
// apart from the bounds; any thread.
struct BlobBounds
{
    uintptr_t begin = 0;
    uintptr_t end = 0;

    BlobBounds() = default;
    BlobBounds(const void* data, uint64_t size) : begin(reinterpret_cast<uintptr_t>(data)), end(reinterpret_cast<uintptr_t>(data) + size) {}

    // The address the offset names when it lies in [begin, end] and the field itself is inside
    // the block; 0 otherwise (also for null).
    template<class T>
    uintptr_t Target(const OffsetPtr<T>& pointer) const
    {
        const uintptr_t field = reinterpret_cast<uintptr_t>(&pointer);
        if (field < begin || field > end || end - field < sizeof(pointer))
            return 0;
        int64_t offset;
        memcpy(&offset, &pointer, sizeof(offset));
        if (offset == 0)
            return 0;
        const uint64_t distance = offset > 0 ? uint64_t(offset) : uint64_t(0) - uint64_t(offset);
        if (offset > 0 ? distance > end - field : distance > field - begin)
            return 0;
        return offset > 0 ? field + distance : field - distance;
    }

    // True when count elements of T at the pointer's target lie in the block, aligned for T.
    // Nothing is asked of a pointer with count 0.
    template<class T>
    bool Holds(const OffsetPtr<T>& pointer, uint64_t count) const
    {
        if (count == 0)
            return true;
        const uintptr_t at = Target(pointer);
        if (at == 0 || at % alignof(T) != 0)
            return false;
        return count <= (end - at) / sizeof(T);
    }

    // The pointer's target when count elements fit (see Holds), else null.
    template<class T>
    T* Resolve(const OffsetPtr<T>& pointer, uint64_t count) const
    {
        return count != 0 && Holds(pointer, count) ? reinterpret_cast<T*>(Target(pointer)) : nullptr;
    }

    // A list of count names, each terminated within the block, starting at the pointer's target.
    bool HoldsNames(const OffsetPtr<char>& pointer, uint64_t count) const
    {
        if (count == 0)
            return true;
        uintptr_t at = Target(pointer);
        if (at == 0 || at >= end)
            return false;
        for (uint64_t i = 0; i < count; ++i)
        {
            const void* terminator = memchr(reinterpret_cast<const void*>(at), 0, end - at);
            if (terminator == nullptr)
                return false;
            at = reinterpret_cast<uintptr_t>(terminator) + 1;
            if (i + 1 < count && at >= end)
                return false;
        }
        return true;
    }
};

// A counted array of a blob record seen as a container, so that every transfer kind reads and
// writes it with its own array rules (stored counts bounded by the bytes left before anything is
// allocated). The count and the offset pointer stay the record's fields; resizing takes fresh
// storage from the allocator, every element a byte copy of the fill value (its padding too), and
// leaves the old storage to the allocator (blob allocators free all at once). Allocator: anything
// with Allocate(size, alignment). Lives for one field's transfer; one thread.
template<class T, class Allocator>
class OffsetArrayRef
{
public:
    typedef T value_type;

    OffsetArrayRef(OffsetPtr<T>& data, uint32_t& count, Allocator* allocator, const T& fill, size_t alignment = alignof(T))
        : m_Data(data), m_Count(count), m_Allocator(allocator), m_Fill(fill), m_Alignment(alignment) {}

    size_t size() const { return m_Count; }
    T* data() const { return m_Data.Get(); }
    T* begin() const { return m_Data.Get(); }
    T* end() const { return m_Data.Get() + m_Count; }
    T& operator[](size_t i) const { return m_Data.Get()[i]; }

    // n fresh elements, each the fill value; none (null, count 0) for 0 or when the allocator
    // cannot supply them.
    void resize(size_t n, const T&)
    {
        m_Data.Set(nullptr);
        m_Count = 0;
        if (n == 0 || n > UINT32_MAX || n > SIZE_MAX / sizeof(T) || m_Allocator == nullptr)
            return;
        T* elements = static_cast<T*>(m_Allocator->Allocate(n * sizeof(T), m_Alignment));
        if (elements == nullptr)
            return;
        for (size_t i = 0; i < n; ++i)
            memcpy(static_cast<void*>(elements + i), static_cast<const void*>(&m_Fill), sizeof(T));
        m_Data.Set(elements);
        m_Count = uint32_t(n);
    }

private:
    OffsetPtr<T>& m_Data;
    uint32_t& m_Count;
    Allocator* m_Allocator;
    const T& m_Fill;
    size_t m_Alignment;
};

// Transfers a counted array (count field, then its offset pointer, adjacent in memory): both
// fields in place for the blob kinds (kind -1), a "vector" named name for the others, whose
// readers take new storage from the transfer's user data, an Allocator.
template<class Allocator, class TransferFunction, class T>
void TransferCountedArray(TransferFunction& transfer, uint32_t& count, const char* countName, OffsetPtr<T>& pointer, const char* name, const T& fill,
                          size_t alignment = alignof(T))
{
    if constexpr (TransferFunction::kTransferKind == -1)
    {
        transfer.Transfer(count, countName);
        transfer.TransferOffsetArray(pointer, count, name);
    }
    else
    {
        OffsetArrayRef<T, Allocator> array(pointer, count, static_cast<Allocator*>(transfer.GetUserData()), fill, alignment);
        transfer.Transfer(array, name);
    }
}

// An offset pointer to one record is stored as a node "OffsetPtr" with the record as its child
// "data". A reader gives a null pointer a new record first (T::CreateForTransfer from the
// transfer's user data, the caller's allocator); a writer and a describer take an empty record in
// place of a null one, so a written stream always holds the nested record.
template<class T>
struct SerializeTraits<OffsetPtr<T> >
{
    static const char* GetTypeString() { return "OffsetPtr"; }
    template<class TransferFunction>
    static void Transfer(OffsetPtr<T>& pointer, TransferFunction& transfer)
    {
        if (pointer.IsNull())
        {
            if constexpr (TransferFunction::kIsReading)
            {
                T* created = T::CreateForTransfer(transfer.GetUserData());
                if (created == nullptr)
                    return;
                pointer.Set(created);
            }
            else
            {
                T empty{};
                transfer.Transfer(empty, "data");
                return;
            }
        }
        transfer.Transfer(*pointer.Get(), "data");
    }
};

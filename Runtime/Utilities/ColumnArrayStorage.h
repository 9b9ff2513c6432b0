#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

class ColumnArrayStorage;

// A bit column with its own count of set bits: one bit per index of its storage.
struct ColumnArrayBitColumn
{
    ColumnArrayStorage* storage = nullptr;
    uint32_t* words = nullptr;
    int32_t setCount = 0;
};

// A bit column that counts its set bits in the storage's shared counter.
struct ColumnArraySharedBitColumn
{
    ColumnArrayStorage* storage = nullptr;
    uint32_t* words = nullptr;
};

// Hands out small integer indices and keeps one value per index in each registered column: bit
// columns (with a running count of set bits) and data columns of fixed-size elements. A freed
// index is reused at once (most recent first) or, with a reuse delay d, only after more than d
// other indices were freed after it (oldest first). Column memory belongs to the columns (label
// Default, 16-byte aligned). Single-threaded.
class ColumnArrayStorage
{
public:
    ColumnArrayStorage();
    ~ColumnArrayStorage();
    ColumnArrayStorage(const ColumnArrayStorage&) = delete;
    ColumnArrayStorage& operator=(const ColumnArrayStorage&) = delete;

    void SetReuseDelay(uint32_t delay) { m_ReuseDelay = delay; }

    void AddBitColumn(ColumnArrayBitColumn& column, bool initialValue);
    void AddBitColumn(ColumnArraySharedBitColumn& column, bool initialValue);
    void RemoveBitColumn(ColumnArrayBitColumn& column) { RemoveBitColumnWords(&column.words); }
    void RemoveBitColumn(ColumnArraySharedBitColumn& column) { RemoveBitColumnWords(&column.words); }
    // dataPointer is the column's own pointer variable; the two values are elementSize bytes each
    // and must outlive the registration.
    void AddDataColumn(int32_t elementSize, void** dataPointer, const void* valueForNew, const void* valueForFreed);
    void RemoveDataColumn(void** dataPointer);

    uint32_t Allocate();
    void Free(uint32_t index);
    // Forgets every index (capacity and columns stay).
    void Clear();

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetCount() const { return m_Count; }
    int32_t GetSharedSetCount() const { return m_Counter; }
    size_t GetWaitingFreeCount() const { return m_FreeIndices.size() - m_FreeCursor; }

private:
    struct BitColumnRegistration
    {
        uint32_t** words;
        int32_t* counter;
        bool initialValue;
    };
    struct DataColumnRegistration
    {
        int32_t elementSize;
        void** data;
        const void* valueForNew;
        const void* valueForFreed;
    };

    void RegisterBitColumn(uint32_t** words, int32_t* counter, bool initialValue);
    void RemoveBitColumnWords(uint32_t** words);
    void Grow();

    int32_t m_Capacity;
    int32_t m_Count;
    int32_t m_Counter;
    uint32_t m_ReuseDelay;
    uint32_t m_FreeCursor;
    dynamic_array<int32_t> m_FreeIndices;
    dynamic_array<BitColumnRegistration> m_BitColumns;
    dynamic_array<DataColumnRegistration> m_DataColumns;
};

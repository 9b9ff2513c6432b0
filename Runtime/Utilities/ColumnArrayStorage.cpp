#include "Runtime/Utilities/ColumnArrayStorage.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/BitSetWords.h"

namespace
{
const size_t kColumnAlignment = 16;

uint32_t* AllocateWords(uint32_t* words, int32_t capacity)
{
    return static_cast<uint32_t*>(ZELKO_REALLOC_ALIGNED(kMemDefault, words, sizeof(uint32_t) * size_t(BitWordCount(capacity)), kColumnAlignment));
}
}

ColumnArrayStorage::ColumnArrayStorage()
    : m_Capacity(0), m_Count(0), m_Counter(0), m_ReuseDelay(0), m_FreeCursor(0)
    , m_FreeIndices(kMemDynamicArray), m_BitColumns(kMemDynamicArray), m_DataColumns(kMemDynamicArray)
{
}

ColumnArrayStorage::~ColumnArrayStorage()
{
}

void ColumnArrayStorage::RegisterBitColumn(uint32_t** words, int32_t* counter, bool initialValue)
{
    *words = nullptr;
    *counter = 0;
    // A column added to a storage that already has room gets its words now, all bits clear.
    if (m_Capacity > 0)
    {
        *words = AllocateWords(nullptr, m_Capacity);
        ClearBits(*words, m_Capacity);
    }
    m_BitColumns.push_back(BitColumnRegistration{ words, counter, initialValue });
}

void ColumnArrayStorage::AddBitColumn(ColumnArrayBitColumn& column, bool initialValue)
{
    column.storage = this;
    RegisterBitColumn(&column.words, &column.setCount, initialValue);
}

void ColumnArrayStorage::AddBitColumn(ColumnArraySharedBitColumn& column, bool initialValue)
{
    column.storage = this;
    RegisterBitColumn(&column.words, &m_Counter, initialValue);
}

void ColumnArrayStorage::RemoveBitColumnWords(uint32_t** words)
{
    for (size_t i = 0; i < m_BitColumns.size(); ++i)
    {
        if (m_BitColumns[i].words == words)
        {
            ZELKO_FREE(kMemDefault, *words);
            *words = nullptr;
            m_BitColumns[i] = m_BitColumns.back();
            m_BitColumns.pop_back();
            return;
        }
    }
}

void ColumnArrayStorage::AddDataColumn(int32_t elementSize, void** dataPointer, const void* valueForNew, const void* valueForFreed)
{
    *dataPointer = nullptr;
    if (m_Capacity > 0)
    {
        // Added late: existing indices get the value for new indices.
        *dataPointer = ZELKO_MALLOC_ALIGNED(kMemDefault, size_t(elementSize) * size_t(m_Capacity), kColumnAlignment);
        for (int32_t i = 0; i < m_Count; ++i)
            memcpy(static_cast<uint8_t*>(*dataPointer) + size_t(i) * size_t(elementSize), valueForNew, size_t(elementSize));
    }
    m_DataColumns.push_back(DataColumnRegistration{ elementSize, dataPointer, valueForNew, valueForFreed });
}

void ColumnArrayStorage::RemoveDataColumn(void** dataPointer)
{
    for (size_t i = 0; i < m_DataColumns.size(); ++i)
    {
        if (m_DataColumns[i].data == dataPointer)
        {
            ZELKO_FREE(kMemDefault, *dataPointer);
            *dataPointer = nullptr;
            m_DataColumns[i] = m_DataColumns.back();
            m_DataColumns.pop_back();
            return;
        }
    }
}

void ColumnArrayStorage::Grow()
{
    const int32_t capacity = m_Capacity <= 0 ? 1 : m_Capacity * 2;
    const bool wordsChange = BitWordCount(capacity) != BitWordCount(m_Capacity);
    for (BitColumnRegistration& column : m_BitColumns)
        if (wordsChange || *column.words == nullptr)
            *column.words = AllocateWords(*column.words, capacity);
    for (DataColumnRegistration& column : m_DataColumns)
        *column.data = ZELKO_REALLOC_ALIGNED(kMemDefault, *column.data, size_t(column.elementSize) * size_t(capacity), kColumnAlignment);
    m_Capacity = capacity;
}

uint32_t ColumnArrayStorage::Allocate()
{
    uint32_t index;
    if (size_t(m_ReuseDelay) + m_FreeCursor < m_FreeIndices.size())
    {
        if (m_ReuseDelay != 0)
        {
            index = uint32_t(m_FreeIndices[m_FreeCursor++]);
            const size_t waiting = m_FreeIndices.size() - m_FreeCursor;
            if (m_FreeCursor >= (m_ReuseDelay > waiting ? m_ReuseDelay : waiting))
            {
                memmove(m_FreeIndices.data(), m_FreeIndices.data() + m_FreeCursor, waiting * sizeof(int32_t));
                m_FreeIndices.resize_uninitialized(waiting);
                m_FreeCursor = 0;
            }
        }
        else
        {
            index = uint32_t(m_FreeIndices.back());
            m_FreeIndices.pop_back();
        }
    }
    else
    {
        if (m_Count >= m_Capacity)
            Grow();
        index = uint32_t(m_Count++);
    }

    for (BitColumnRegistration& column : m_BitColumns)
    {
        if (column.initialValue)
        {
            ++*column.counter;
            SetBit(*column.words, index);
        }
        else
        {
            ResetBit(*column.words, index);
        }
    }
    for (DataColumnRegistration& column : m_DataColumns)
        memcpy(static_cast<uint8_t*>(*column.data) + size_t(index) * size_t(column.elementSize), column.valueForNew, size_t(column.elementSize));
    return index;
}

void ColumnArrayStorage::Free(uint32_t index)
{
    ZELKO_FAIL_IF_VOID(index >= uint32_t(m_Count), "ColumnArrayStorage::Free of an index that was never handed out");
    for (BitColumnRegistration& column : m_BitColumns)
    {
        if (IsBitSet(*column.words, index))
            --*column.counter;
        ResetBit(*column.words, index);
    }
    for (DataColumnRegistration& column : m_DataColumns)
        memcpy(static_cast<uint8_t*>(*column.data) + size_t(index) * size_t(column.elementSize), column.valueForFreed, size_t(column.elementSize));
    m_FreeIndices.push_back(int32_t(index));
}

void ColumnArrayStorage::Clear()
{
    m_FreeIndices.clear_dealloc();
    m_Count = 0;
    m_FreeCursor = 0;
}

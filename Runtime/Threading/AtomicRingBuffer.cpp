#include "Runtime/Threading/AtomicRingBuffer.h"
#include <cstring>
#include <new>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

AtomicRingBuffer::AtomicRingBuffer(int32_t capacity)
    : data(nullptr), end(nullptr), size(0), m_Done(nullptr), readPos(0), commitPos(0), reservePos(0)
{
    ZELKO_FAIL_IF_VOID(capacity < 8 || (capacity & (capacity - 1)) != 0, "AtomicRingBuffer size must be a power of two of at least 8");
    // The storage, then one done word per 4 bytes of it: twice the capacity in all.
    data = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemThread, 2 * static_cast<uint64_t>(capacity), 16));
    if (data == nullptr)
        return;
    size = capacity;
    end = data + capacity;
    m_Done = reinterpret_cast<std::atomic<uint32_t>*>(end);
    for (int32_t i = 0; i < capacity / 4; ++i)
        new (&m_Done[i]) std::atomic<uint32_t>(0);
}

AtomicRingBuffer::~AtomicRingBuffer()
{
    ZELKO_FREE(kMemThread, data);
}

uint8_t* AtomicRingBuffer::Reserve(uint32_t length)
{
    if (data == nullptr || length > static_cast<uint32_t>(size))
        return nullptr;
    const uint32_t mask = static_cast<uint32_t>(size) - 1;
    const uint32_t recordSize = RecordSize(length);
    int32_t offset = reservePos.load(std::memory_order_acquire);
    for (;;)
    {
        uint32_t reader = static_cast<uint32_t>(readPos.load(std::memory_order_acquire));
        // Bytes from the reservation point forward to the reader; the record must stop short of it.
        uint32_t distance = static_cast<uint32_t>(size) - ((static_cast<uint32_t>(offset) - reader) & mask);
        if (recordSize >= distance)
            return nullptr;
        int32_t next = static_cast<int32_t>((static_cast<uint32_t>(offset) + recordSize) & mask);
        if (reservePos.compare_exchange_weak(offset, next, std::memory_order_seq_cst))
            break;
    }
    uint8_t* record = data + offset;
    memcpy(record, &length, sizeof(length));
    return record;
}

void AtomicRingBuffer::Commit(uint8_t* record, const void* source, uint32_t offset, uint32_t length)
{
    const uint32_t mask = static_cast<uint32_t>(size) - 1;
    const uint32_t start = static_cast<uint32_t>(record - data);
    const uint8_t* bytes = static_cast<const uint8_t*>(source);

    uint32_t position = (start + 4 + offset) & mask;
    uint32_t firstPart = static_cast<uint32_t>(size) - position;
    if (firstPart > length)
        firstPart = length;
    memcpy(data + position, bytes, firstPart);
    memcpy(data, bytes + firstPart, length - firstPart);

    uint32_t recordLength;
    memcpy(&recordLength, record, sizeof(recordLength));
    const uint32_t recordSize = RecordSize(recordLength);
    // With every earlier record visible, this one is published directly; whatever completed
    // behind it meanwhile is published by Publish, which reads the done words after this move.
    int32_t expected = static_cast<int32_t>(start);
    if (!commitPos.compare_exchange_strong(expected, static_cast<int32_t>((start + recordSize) & mask), std::memory_order_seq_cst))
        m_Done[start / 4].store(recordSize, std::memory_order_seq_cst);
    Publish();
}

void AtomicRingBuffer::Publish()
{
    const uint32_t mask = static_cast<uint32_t>(size) - 1;
    for (;;)
    {
        const int32_t position = commitPos.load(std::memory_order_seq_cst);
        std::atomic<uint32_t>& done = m_Done[static_cast<uint32_t>(position) / 4];
        uint32_t recordSize = done.load(std::memory_order_seq_cst);
        // The record at commitPos is still being written: its producer publishes it (and what
        // follows) when it commits.
        if (recordSize == 0)
            return;
        // Claiming the word makes this thread the only one to move commitPos past the record.
        if (!done.compare_exchange_strong(recordSize, 0, std::memory_order_seq_cst))
            continue;
        // The position read above may be a lap old by now, the word that of a later record at
        // the same place while earlier ones are pending: hand the word back and look again. A
        // producer that moves commitPos here meanwhile reads the word after it is handed back,
        // or this thread reads its move.
        if (commitPos.load(std::memory_order_seq_cst) != position)
        {
            done.store(recordSize, std::memory_order_seq_cst);
            continue;
        }
        commitPos.store(static_cast<int32_t>((static_cast<uint32_t>(position) + recordSize) & mask), std::memory_order_seq_cst);
    }
}

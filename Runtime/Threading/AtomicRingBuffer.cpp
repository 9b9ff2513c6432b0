#include "Runtime/Threading/AtomicRingBuffer.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Thread.h"

AtomicRingBuffer::AtomicRingBuffer(int32_t capacity)
    : data(nullptr), end(nullptr), size(0), readPos(0), commitPos(0), reservePos(0)
{
    if (capacity < 8 || (capacity & (capacity - 1)) != 0)
    {
        ErrorString("AtomicRingBuffer size must be a power of two of at least 8");
        return;
    }
    data = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemThread, static_cast<uint64_t>(capacity), 16));
    if (data == nullptr)
        return;
    size = capacity;
    end = data + capacity;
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
    int32_t recordEnd = static_cast<int32_t>((start + RecordSize(recordLength)) & mask);
    int32_t expected = static_cast<int32_t>(start);
    while (!commitPos.compare_exchange_strong(expected, recordEnd, std::memory_order_seq_cst))
    {
        expected = static_cast<int32_t>(start);
        Thread::Sleep(0.000001);
    }
}

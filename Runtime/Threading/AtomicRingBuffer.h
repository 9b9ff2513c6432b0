#pragma once
#include <atomic>
#include <cstdint>

// A ring of variable-length records for several producers and one consumer. A record is a
// 4-byte length followed by its data and occupies (length + 7) & ~3 bytes. Producers reserve
// space with one compare-and-swap and commit in reservation order; the consumer reads complete
// records from readPos up to commitPos and advances readPos itself. The ring is never filled
// completely, so readPos == reservePos means empty.
class AtomicRingBuffer
{
public:
    // size: capacity in bytes, a power of two of at least 8 (label Thread, 16-byte aligned).
    explicit AtomicRingBuffer(int32_t size);
    ~AtomicRingBuffer();
    AtomicRingBuffer(const AtomicRingBuffer&) = delete;
    AtomicRingBuffer& operator=(const AtomicRingBuffer&) = delete;

    // Null when the record would reach readPos (or could never fit).
    uint8_t* Reserve(uint32_t length);
    // Copies length bytes of data to offset within the record's data, wrapping at the end of
    // the storage, then publishes the record once every earlier reservation is committed.
    void Commit(uint8_t* record, const void* data, uint32_t offset, uint32_t length);

    static uint32_t RecordSize(uint32_t length) { return (length + 7u) & ~3u; }

    uint8_t* data;
    uint8_t* end;
    int32_t size;
    std::atomic<int32_t> readPos;
    std::atomic<int32_t> commitPos;
    std::atomic<int32_t> reservePos;
};

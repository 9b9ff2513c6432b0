#pragma once
#include <atomic>
#include <cstdint>

// A ring of variable-length records for several producers and one consumer. A record is a
// 4-byte length followed by its data and occupies (length + 7) & ~3 bytes. Producers reserve
// space with one compare-and-swap; records become visible in reservation order. The consumer
// reads complete records from readPos up to commitPos and advances readPos itself. The ring is
// never filled completely, so readPos == reservePos means empty.
//
// A producer whose record is at commitPos moves commitPos past it. One that commits before an
// earlier reservation is complete does not wait for it: it marks its record done in a table
// beside the storage (one word per 4-byte position, holding the size of a record that starts
// there, is complete and lies beyond commitPos) and leaves. Whoever moves commitPos also moves it
// over every done record it reaches.
// So a producer preempted between reserving and committing holds back only the visibility of
// later records, never their producers. readPos and commitPos sit on cache lines of their own;
// reservePos is last and unpadded, so an owner that starts the ring on a line boundary may put the
// other words its producers change for every record right after it, on the same line.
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
    // the storage, then marks the record complete; it becomes visible once every earlier
    // reservation is complete too.
    void Commit(uint8_t* record, const void* data, uint32_t offset, uint32_t length);

    static uint32_t RecordSize(uint32_t length) { return (length + 7u) & ~3u; }

    uint8_t* data;
    uint8_t* end;
    int32_t size;

private:
    // Moves commitPos over the done records it has reached.
    void Publish();

    static constexpr size_t kCacheLine = 64;
    // size / 4 words after the storage, in the same block: nonzero for a record that starts at
    // that position, is complete and is not yet passed by commitPos.
    std::atomic<uint32_t>* m_Done;
    [[maybe_unused]] char m_Pad0[kCacheLine];

public:
    std::atomic<int32_t> readPos;

private:
    [[maybe_unused]] char m_Pad1[kCacheLine - sizeof(std::atomic<int32_t>)];

public:
    std::atomic<int32_t> commitPos;

private:
    [[maybe_unused]] char m_Pad2[kCacheLine - sizeof(std::atomic<int32_t>)];

public:
    std::atomic<int32_t> reservePos;
};

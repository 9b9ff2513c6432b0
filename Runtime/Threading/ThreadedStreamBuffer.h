#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Memory/MemoryLabels.h"

class PlatformSemaphore;

// A stream of commands and data from exactly one writer thread to exactly one reader thread.
// Mode 0 is a ring: each side owns its position and limit and publishes its running total in
// one shared word; only when its limit is reached does it look at the other side's word, spin,
// and then sleep on a semaphore. Mode 1 is a read-only view over a fixed block; mode 2 a growable
// single-threaded buffer. Every read must mirror the write it consumes (same sizes, alignment
// and chunk size); nothing else in the stream describes its layout.
class ThreadedStreamBuffer
{
public:
    enum StreamMode
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2
    };

    struct BufferRange
    {
        uint32_t position;
        uint32_t end;
    };

    typedef void (*WaitCallback)(bool waiting);
    typedef bool (*PollCallback)();
    typedef void (*IdleCallback)(ThreadedStreamBuffer* buffer);

    ThreadedStreamBuffer(StreamMode mode, uint32_t size, MemLabelId label = kMemThread);
    // Read-only view over a block the caller keeps alive; never waits, never frees the block.
    ThreadedStreamBuffer(const void* block, uint32_t size);
    explicit ThreadedStreamBuffer(MemLabelId label = kMemThread);
    virtual ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    virtual void SendWriteSignal();
    virtual void Reset();
    virtual BufferRange HandleReadOverflow(BufferRange range);
    virtual BufferRange HandleWriteOverflow(BufferRange range);

    void Create(StreamMode mode, uint32_t size);
    void SendReadSignal();

    // A record: its 4-byte length, then the data in chunks of at most chunkSize bytes, each
    // starting aligned when alignment is 5 or more and padded to max(alignment, 4).
    void WriteStreamingData(const void* source, uint32_t size, bool signal = false, uint32_t alignment = 4, uint32_t chunkSize = 4096);
    // Consumes one record; null destination skips it. Returns the record's length.
    uint32_t ReadStreamingData(void* destination, uint32_t size, bool signal = false, uint32_t alignment = 4, uint32_t chunkSize = 4096);

    // Single values of at most kMaxValueSize bytes, padded to a multiple of 4. The writer
    // publishes with WriteSubmitData, the reader hands space back with ReadReleaseData.
    static const uint32_t kMaxValueSize = 256;
    // An alignment of 8 starts the value at the next multiple of 8 from the buffer's start and
    // skips the padding unwritten; both sides must pass the same alignment for a value.
    template<class T> void WriteValueType(const T& value, uint32_t alignment = 4)
    {
        static_assert(sizeof(T) <= kMaxValueSize, "stream larger values with WriteStreamingData");
        void* target = GetWritePointer(sizeof(T), alignment);
        memcpy(target, &value, sizeof(T));
    }
    template<class T> T ReadValueType(uint32_t alignment = 4)
    {
        static_assert(sizeof(T) <= kMaxValueSize, "stream larger values with ReadStreamingData");
        T value;
        memcpy(&value, GetReadPointer(sizeof(T), alignment), sizeof(T));
        return value;
    }
    void* GetWritePointer(uint32_t size, uint32_t alignment = 4);
    const void* GetReadPointer(uint32_t size, uint32_t alignment = 4);
    // The running total of bytes written (skipped ring tails included) and the writer's offset
    // in the storage: what a test of the layout or a recording's length needs.
    uint32_t GetWriteTotal() const { return m_Writer.base + m_Writer.position; }
    uint32_t GetWriteOffset() const { return m_Writer.position; }
    uint32_t GetReadOffset() const { return m_Reader.position; }
    uint32_t GetPublishedWriteTotal() const { return m_WriterPublished.load(std::memory_order_acquire); }
    void WriteSubmitData();
    void ReadReleaseData();
    // A cell of any size (rounded up to 4, never aligned beyond 4): the bytes are copied in, or
    // a pointer to them in the storage is handed out, valid until the reader releases them.
    // False and null when the cell cannot be had (a read-only view, a failed growth, a read past
    // the data of a non-waiting stream); nothing is consumed then.
    bool WriteBytes(const void* source, uint32_t size);
    const void* ReadBytes(uint32_t size);
    // The cell WriteBytes would fill, handed out for the caller to fill in place before the next
    // publication; null when it cannot be had.
    void* GetWriteBytes(uint32_t size);

    // The writer starts over at the buffer's start: write position and published write counter
    // back to 0, the storage and its size kept (a recording rewound for the next one).
    void ResetPositions();
    // The bytes written in growable mode; the buffer's size in the other modes.
    uint32_t GetCurrentSize() const;
    const void* GetReadDataPointer() const { return m_Reader.buffer; }
    StreamMode GetMode() const { return static_cast<StreamMode>(m_StreamMode); }
    uint32_t GetBufferSize() const { return m_Writer.size; }
    int32_t GetMaxNonStreamSize() const { return m_MaxNonStreamSize; }

    void SetReaderWaitCallback(WaitCallback callback) { m_ReaderWaitCallback = callback; }
    void SetWriterWaitCallback(WaitCallback callback) { m_WriterWaitCallback = callback; }
    void SetReaderPollCallback(PollCallback callback) { m_ReaderPollCallback = callback; }
    void SetReaderIdleCallback(IdleCallback callback) { m_ReaderIdleCallback = callback; }

private:
    struct SideBlock
    {
        uint8_t* buffer;
        uint32_t position;
        uint32_t limit;
        uint32_t size;
        uint32_t base;
        // Set by the other side when it sleeps waiting for this side.
        std::atomic<int32_t> otherWaiting;
    };

    uint32_t ReadableLimit() const;
    uint32_t WritableLimit() const;
    // Seq-cst by default: a publish followed by a look at the other side's waiting flag must not
    // be reordered, or both sides could sleep. The chunk loops publish with release only and
    // leave the ordered publish and the flag test to the end of the record.
    void PublishWriter(std::memory_order order = std::memory_order_seq_cst);
    void PublishReader(std::memory_order order = std::memory_order_seq_cst);
    void FreeStorage();
    void SleepForOtherSide(bool reader, uint32_t seenPublished);
    uint32_t ChunkLimit(uint32_t chunkSize, uint32_t alignment, uint32_t recordSize) const;
    uint32_t StreamingAlignment(uint32_t alignment, uint32_t chunkSize) const;
    static uint32_t ChunkStart(uint32_t position, uint32_t alignment);
    static uint32_t ChunkLength(uint32_t length, uint32_t alignment);

    int32_t m_StreamMode;
    int32_t m_MaxNonStreamSize;
    uint8_t* m_Buffer;
    MemLabelId m_Label;
    bool m_OwnsBuffer;
    PlatformSemaphore* m_ReadSemaphore;
    PlatformSemaphore* m_WriteSemaphore;
    alignas(64) std::atomic<uint32_t> m_ReaderPublished;
    alignas(64) std::atomic<uint32_t> m_WriterPublished;
    // m_Reader.otherWaiting is the writer waiting for space; m_Writer.otherWaiting the reader
    // waiting for data.
    alignas(64) SideBlock m_Reader;
    alignas(64) SideBlock m_Writer;
    alignas(64) WaitCallback m_ReaderWaitCallback;
    WaitCallback m_WriterWaitCallback;
    PollCallback m_ReaderPollCallback;
    IdleCallback m_ReaderIdleCallback;
};

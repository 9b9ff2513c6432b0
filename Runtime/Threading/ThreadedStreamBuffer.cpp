#include "Runtime/Threading/ThreadedStreamBuffer.h"
#include <sched.h>
#include <climits>
#include <cstdio>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/ProcessorPause.h"
#include "Runtime/Threading/Semaphore.h"

namespace
{
const int kSpinPassesBeforeSleep = 10000;
// Every this many spin passes the waiting side gives up its processor once: when the other side
// was preempted on the same processor it runs again at once, instead of after the sleep.
const int kSpinPassesPerYield = 1024;

inline void SpinPass(int pass)
{
    if (pass % kSpinPassesPerYield == kSpinPassesPerYield - 1)
        sched_yield();
    else
        ProcessorPause();
}
const uint32_t kGrowableMinimumSize = 4096;
const uint32_t kStorageAlignment = 64;
// What a failed read in a non-waiting mode hands out instead of storage it does not have.
alignas(16) const uint8_t kZeroValue[ThreadedStreamBuffer::kMaxValueSize] = {};

// Copies one chunk. The C library moves a block of more than about 2 KB with the processor's
// string-move instruction, which runs far below its speed when the destination is not on a
// cache line (the chunks of a stream aligned to 16 bytes are off one by 16, 32 or 48); blocks
// below that size take its vector loop, which aligns its stores itself. So a chunk for such a
// destination is copied in pieces of that size.
inline void CopyChunk(uint8_t* destination, const uint8_t* source, uint32_t length)
{
    constexpr uint32_t kPiece = 2048;
    if ((reinterpret_cast<uintptr_t>(destination) & 63) == 0 || length <= kPiece)
    {
        memcpy(destination, source, length);
        return;
    }
    for (uint32_t at = 0; at < length; at += kPiece)
        memcpy(destination + at, source + at, length - at < kPiece ? length - at : kPiece);
}

inline uint32_t ClampToSize(int32_t available, uint32_t size)
{
    if (available <= 0)
        return 0;
    return static_cast<uint32_t>(available) < size ? static_cast<uint32_t>(available) : size;
}
}

ThreadedStreamBuffer::ThreadedStreamBuffer(StreamMode mode, uint32_t size, MemLabelId label)
    : m_Buffer(nullptr), m_Label(label), m_OwnsBuffer(false), m_ReadSemaphore(nullptr), m_WriteSemaphore(nullptr)
{
    Reset();
    Create(mode, size);
}

ThreadedStreamBuffer::ThreadedStreamBuffer(const void* block, uint32_t size)
    : m_Buffer(nullptr), m_Label(kMemThread), m_OwnsBuffer(false), m_ReadSemaphore(nullptr), m_WriteSemaphore(nullptr)
{
    Reset();
    m_StreamMode = kModeReadOnly;
    m_MaxNonStreamSize = INT_MAX;
    m_Buffer = static_cast<uint8_t*>(const_cast<void*>(block));
    m_Reader.buffer = m_Buffer;
    m_Reader.limit = size;
    m_Reader.size = size;
    m_Writer.size = size;
    m_WriterPublished.store(size);
}

ThreadedStreamBuffer::ThreadedStreamBuffer(MemLabelId label)
    : m_Buffer(nullptr), m_Label(label), m_OwnsBuffer(false), m_ReadSemaphore(nullptr), m_WriteSemaphore(nullptr)
{
    Reset();
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    FreeStorage();
}

void ThreadedStreamBuffer::FreeStorage()
{
    if (m_OwnsBuffer)
        ZELKO_FREE(m_Label, m_Buffer);
    m_Buffer = nullptr;
    m_OwnsBuffer = false;
    ZELKO_DELETE(m_ReadSemaphore, kMemThread);
    ZELKO_DELETE(m_WriteSemaphore, kMemThread);
}

void ThreadedStreamBuffer::Reset()
{
    // Releases what a created buffer holds, so that a reset never leaks its storage.
    FreeStorage();
    m_StreamMode = kModeReadOnly;
    m_MaxNonStreamSize = INT_MAX;
    m_ReaderPublished.store(0);
    m_WriterPublished.store(0);
    for (SideBlock* side : { &m_Reader, &m_Writer })
    {
        side->buffer = nullptr;
        side->position = 0;
        side->limit = 0;
        side->size = 0;
        side->base = 0;
        side->otherWaiting.store(0);
    }
    m_ReaderWaitCallback = nullptr;
    m_WriterWaitCallback = nullptr;
    m_ReaderPollCallback = nullptr;
    m_ReaderIdleCallback = nullptr;
}

void ThreadedStreamBuffer::Create(StreamMode mode, uint32_t size)
{
    ZELKO_FAIL_IF_VOID(mode == kModeThreaded && size < 16, "A threaded stream buffer needs at least 16 bytes of storage");
    m_StreamMode = mode;
    m_ReaderPublished.store(0);
    m_WriterPublished.store(0);
    for (SideBlock* side : { &m_Reader, &m_Writer })
    {
        side->position = 0;
        side->limit = 0;
        side->base = 0;
        side->otherWaiting.store(0);
    }
    if (size != 0)
    {
        void* previous = m_OwnsBuffer ? m_Buffer : nullptr;
        m_Buffer = static_cast<uint8_t*>(ZELKO_REALLOC_ALIGNED(m_Label, previous, size, kStorageAlignment));
        m_OwnsBuffer = m_Buffer != nullptr;
        if (m_Buffer == nullptr)
            size = 0;
    }
    m_Reader.buffer = m_Buffer;
    m_Writer.buffer = m_Buffer;
    m_Reader.size = size;
    m_Writer.size = size;
    m_Writer.limit = size;
    if (mode == kModeThreaded)
    {
        if (m_ReadSemaphore == nullptr)
        {
            m_ReadSemaphore = ZELKO_NEW(PlatformSemaphore, kMemThread)();
            m_ReadSemaphore->Create();
        }
        if (m_WriteSemaphore == nullptr)
        {
            m_WriteSemaphore = ZELKO_NEW(PlatformSemaphore, kMemThread)();
            m_WriteSemaphore->Create();
        }
    }
    m_MaxNonStreamSize = mode == kModeThreaded ? static_cast<int32_t>(size / 2) : INT_MAX;
}

uint32_t ThreadedStreamBuffer::ReadableLimit() const
{
    // Running totals are compared by their difference, so they may wrap past 4 GB of traffic.
    return ClampToSize(static_cast<int32_t>(m_WriterPublished.load(std::memory_order_acquire) - m_Reader.base), m_Reader.size);
}

uint32_t ThreadedStreamBuffer::WritableLimit() const
{
    return ClampToSize(static_cast<int32_t>(m_ReaderPublished.load(std::memory_order_acquire) + m_Writer.size - m_Writer.base), m_Writer.size);
}

void ThreadedStreamBuffer::PublishWriter(std::memory_order order)
{
    m_WriterPublished.store(m_Writer.base + m_Writer.position, order);
}

void ThreadedStreamBuffer::PublishReader(std::memory_order order)
{
    m_ReaderPublished.store(m_Reader.base + m_Reader.position, order);
}

void ThreadedStreamBuffer::SendWriteSignal()
{
    int32_t waiting = 1;
    if (m_WriteSemaphore != nullptr && m_Writer.otherWaiting.compare_exchange_strong(waiting, 0))
        m_WriteSemaphore->Signal();
}

void ThreadedStreamBuffer::SendReadSignal()
{
    int32_t waiting = 1;
    if (m_ReadSemaphore != nullptr && m_Reader.otherWaiting.compare_exchange_strong(waiting, 0))
        m_ReadSemaphore->Signal();
}

void ThreadedStreamBuffer::SleepForOtherSide(bool reader, uint32_t seenPublished)
{
    // What this side completed must be visible, or the other side could wait for it forever.
    if (reader)
        PublishReader();
    else
        PublishWriter();
    std::atomic<int32_t>& waiting = reader ? m_Writer.otherWaiting : m_Reader.otherWaiting;
    const std::atomic<uint32_t>& otherPublished = reader ? m_WriterPublished : m_ReaderPublished;
    PlatformSemaphore* semaphore = reader ? m_WriteSemaphore : m_ReadSemaphore;
    waiting.store(1, std::memory_order_seq_cst);
    if (otherPublished.load(std::memory_order_seq_cst) != seenPublished)
    {
        // The other side moved meanwhile: take the flag back, or it already did and signalled.
        int32_t expected = 1;
        if (waiting.compare_exchange_strong(expected, 0))
            semaphore->Signal();
    }
    if (reader)
        SendReadSignal();
    else
        SendWriteSignal();
    WaitCallback callback = reader ? m_ReaderWaitCallback : m_WriterWaitCallback;
    IdleCallback idle = reader ? m_ReaderIdleCallback : nullptr;
    if (callback != nullptr)
        callback(true);
    if (idle != nullptr)
        idle(this);
    semaphore->WaitForSignal();
    if (idle != nullptr)
        idle(this);
    if (callback != nullptr)
        callback(false);
}

uint32_t ThreadedStreamBuffer::ChunkLimit(uint32_t chunkSize, uint32_t alignment, uint32_t recordSize) const
{
    // In the ring a chunk must fit together with its padding, or its writer would wait forever.
    if (m_StreamMode == kModeThreaded)
    {
        uint32_t largest = static_cast<uint32_t>(m_MaxNonStreamSize) - (alignment > 4 ? alignment : 4);
        return chunkSize == 0 || chunkSize > largest ? largest : chunkSize;
    }
    return chunkSize == 0 ? recordSize : chunkSize;
}

ThreadedStreamBuffer::BufferRange ThreadedStreamBuffer::HandleReadOverflow(BufferRange range)
{
    if (m_StreamMode == kModeThreaded && range.end > m_Reader.size)
    {
        // The writer could not fit this item before the end and started it at 0.
        m_Reader.base += m_Reader.size;
        range.end -= range.position;
        range.position = 0;
        m_Reader.position = 0;
    }
    uint32_t seen = m_WriterPublished.load(std::memory_order_seq_cst);
    m_Reader.limit = ReadableLimit();
    if (m_StreamMode != kModeThreaded)
    {
        if (m_Reader.limit < range.end)
        {
            ErrorString("Read past the end of the data in the stream buffer");
            range.end = range.position;
        }
        return range;
    }

    int spins = 0;
    while (m_Reader.limit < range.end)
    {
        if (m_ReaderIdleCallback != nullptr)
            m_ReaderIdleCallback(this);
        if (m_ReaderPollCallback != nullptr)
        {
            if (m_ReaderPollCallback())
                spins = 0;
            else
                sched_yield();
        }
        if (spins < kSpinPassesBeforeSleep)
        {
            SpinPass(spins++);
        }
        else
        {
            SleepForOtherSide(true, seen);
            spins = 0;
        }
        seen = m_WriterPublished.load(std::memory_order_seq_cst);
        m_Reader.limit = ReadableLimit();
    }
    return range;
}

ThreadedStreamBuffer::BufferRange ThreadedStreamBuffer::HandleWriteOverflow(BufferRange range)
{
    if (m_StreamMode == kModeGrowable)
    {
        uint32_t size = m_Writer.size * 2;
        if (size < range.end)
            size = range.end;
        if (size < kGrowableMinimumSize)
            size = kGrowableMinimumSize;
        uint8_t* grown = static_cast<uint8_t*>(ZELKO_REALLOC_ALIGNED(m_Label, m_OwnsBuffer ? m_Buffer : nullptr, size, kStorageAlignment));
        ZELKO_FAIL_IF(grown == nullptr, range, "Out of memory growing the stream buffer");
        m_Buffer = grown;
        m_OwnsBuffer = true;
        m_Reader.buffer = m_Writer.buffer = grown;
        m_Reader.size = m_Writer.size = size;
        m_Writer.limit = size;
        return range;
    }
    ZELKO_FAIL_IF(m_StreamMode != kModeThreaded, range, "Writing to a read-only stream buffer");

    if (range.end > m_Writer.size)
    {
        m_Writer.base += m_Writer.size;
        range.end -= range.position;
        range.position = 0;
        m_Writer.position = 0;
    }
    uint32_t seen = m_ReaderPublished.load(std::memory_order_seq_cst);
    m_Writer.limit = WritableLimit();
    int spins = 0;
    while (m_Writer.limit < range.end)
    {
        if (spins < kSpinPassesBeforeSleep)
        {
            SpinPass(spins++);
        }
        else
        {
            SleepForOtherSide(false, seen);
            spins = 0;
        }
        seen = m_ReaderPublished.load(std::memory_order_seq_cst);
        m_Writer.limit = WritableLimit();
    }
    return range;
}

uint32_t ThreadedStreamBuffer::StreamingAlignment(uint32_t alignment, uint32_t chunkSize) const
{
    // In the ring the writer fills the next chunk while the reader still copies this one: a
    // chunk starting off a line shares its first line with the end of the chunk before, and that
    // line then moves between the two cores on every chunk (a 4 KB chunk with 16-byte alignment
    // streamed at two thirds of the line-aligned rate). Large chunks there start on a line, which
    // any power-of-two alignment up to a line also satisfies; both sides compute it alike, and
    // the ring's bytes are never seen outside the process. Small chunks keep the asked alignment,
    // where a line's padding would be much of the chunk.
    constexpr uint32_t kLine = 64;
    constexpr uint32_t kSmallestLineAlignedChunk = 1024;
    if (m_StreamMode != kModeThreaded || alignment > kLine || (alignment & (alignment - 1)) != 0)
        return alignment;
    const uint32_t limit = ChunkLimit(chunkSize, kLine, UINT32_MAX);
    return limit >= kSmallestLineAlignedChunk ? kLine : alignment;
}

uint32_t ThreadedStreamBuffer::ChunkStart(uint32_t position, uint32_t alignment)
{
    if (alignment < 5)
        return position;
    return (position + alignment - 1) / alignment * alignment;
}

uint32_t ThreadedStreamBuffer::ChunkLength(uint32_t length, uint32_t alignment)
{
    uint32_t unit = alignment > 4 ? alignment : 4;
    return (length + unit - 1) / unit * unit;
}

void ThreadedStreamBuffer::WriteStreamingData(const void* source, uint32_t size, bool signal, uint32_t alignment, uint32_t chunkSize)
{
    ZELKO_FAIL_IF_VOID(m_StreamMode == kModeReadOnly, "Writing to a read-only stream buffer");
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    uint32_t* header = static_cast<uint32_t*>(GetWritePointer(sizeof(uint32_t)));
    memcpy(header, &size, sizeof(size));
    alignment = StreamingAlignment(alignment, chunkSize);

    const uint32_t chunkLimit = ChunkLimit(chunkSize, alignment, size);
    for (uint32_t offset = 0; offset < size;)
    {
        uint32_t length = size - offset < chunkLimit ? size - offset : chunkLimit;
        BufferRange range;
        range.position = ChunkStart(m_Writer.position, alignment);
        range.end = range.position + ChunkLength(length, alignment);
        if (range.end > m_Writer.limit)
            range = HandleWriteOverflow(range);
        if (range.end > m_Writer.limit)
            break;
        m_Writer.position = range.end;
        CopyChunk(m_Writer.buffer + range.position, bytes + offset, length);
        // A full barrier after every chunk would wait for the chunk's stores to drain; a flag
        // missed here is seen by the ordered publish at the end of the record.
        PublishWriter(std::memory_order_release);
        if (m_Writer.otherWaiting.load(std::memory_order_relaxed) != 0)
            SendWriteSignal();
        offset += length;
    }
    PublishWriter();
    if (signal || m_Writer.otherWaiting.load(std::memory_order_seq_cst) != 0)
        SendWriteSignal();
}

uint32_t ThreadedStreamBuffer::ReadStreamingData(void* destination, uint32_t size, bool signal, uint32_t alignment, uint32_t chunkSize)
{
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    uint32_t stored;
    memcpy(&stored, GetReadPointer(sizeof(uint32_t)), sizeof(stored));
    if (stored != size)
    {
        char message[128];
        snprintf(message, sizeof(message), "Stream record holds %u bytes, %u were asked for", stored, size);
        ErrorString(message);
    }

    alignment = StreamingAlignment(alignment, chunkSize);
    const uint32_t chunkLimit = ChunkLimit(chunkSize, alignment, stored);

    uint32_t copied = 0;
    for (uint32_t offset = 0; offset < stored;)
    {
        uint32_t length = stored - offset < chunkLimit ? stored - offset : chunkLimit;
        BufferRange range;
        range.position = ChunkStart(m_Reader.position, alignment);
        range.end = range.position + ChunkLength(length, alignment);
        if (range.end > m_Reader.limit)
            range = HandleReadOverflow(range);
        if (range.end == range.position)
            break;
        m_Reader.position = range.end;
        if (bytes != nullptr && offset < size)
        {
            uint32_t take = size - offset < length ? size - offset : length;
            CopyChunk(bytes + offset, m_Reader.buffer + range.position, take);
            copied = offset + take;
        }
        PublishReader(std::memory_order_release);
        if (m_Reader.otherWaiting.load(std::memory_order_relaxed) != 0)
            SendReadSignal();
        offset += length;
    }
    if (bytes != nullptr && copied < size)
        memset(bytes + copied, 0, size - copied);
    PublishReader();
    if (signal || m_Reader.otherWaiting.load(std::memory_order_seq_cst) != 0)
        SendReadSignal();
    return stored;
}

void* ThreadedStreamBuffer::GetWritePointer(uint32_t size, uint32_t alignment)
{
    BufferRange range;
    range.position = alignment > 4 ? ChunkStart(m_Writer.position, alignment) : m_Writer.position;
    range.end = range.position + ((size + 3u) & ~3u);
    if (range.end > m_Writer.limit)
        range = HandleWriteOverflow(range);
    if (range.end > m_Writer.limit || m_StreamMode == kModeReadOnly)
    {
        // A read-only view or a failed growth: nothing may be written; values go nowhere.
        static uint8_t discard[kMaxValueSize];
        return discard;
    }
    m_Writer.position = range.end;
    return m_Writer.buffer + range.position;
}

const void* ThreadedStreamBuffer::GetReadPointer(uint32_t size, uint32_t alignment)
{
    BufferRange range;
    range.position = alignment > 4 ? ChunkStart(m_Reader.position, alignment) : m_Reader.position;
    range.end = range.position + ((size + 3u) & ~3u);
    if (range.end > m_Reader.limit)
        range = HandleReadOverflow(range);
    if (range.end == range.position)
        return kZeroValue;
    m_Reader.position = range.end;
    return m_Reader.buffer + range.position;
}

bool ThreadedStreamBuffer::WriteBytes(const void* source, uint32_t size)
{
    uint8_t* target = static_cast<uint8_t*>(GetWriteBytes(size));
    if (target == nullptr)
        return false;
    if (size != 0)
        CopyChunk(target, static_cast<const uint8_t*>(source), size);
    return true;
}

void* ThreadedStreamBuffer::GetWriteBytes(uint32_t size)
{
    if (m_StreamMode == kModeReadOnly)
        return nullptr;
    BufferRange range;
    range.position = m_Writer.position;
    range.end = range.position + ((size + 3u) & ~3u);
    if (range.end > m_Writer.limit)
        range = HandleWriteOverflow(range);
    if (range.end > m_Writer.limit)
        return nullptr;
    m_Writer.position = range.end;
    return m_Writer.buffer + range.position;
}

const void* ThreadedStreamBuffer::ReadBytes(uint32_t size)
{
    BufferRange range;
    range.position = m_Reader.position;
    range.end = range.position + ((size + 3u) & ~3u);
    if (range.end > m_Reader.limit)
        range = HandleReadOverflow(range);
    if (range.end > m_Reader.limit || (range.end == range.position && size != 0))
        return nullptr;
    m_Reader.position = range.end;
    return m_Reader.buffer + range.position;
}

void ThreadedStreamBuffer::WriteSubmitData()
{
    PublishWriter();
    SendWriteSignal();
}

void ThreadedStreamBuffer::ReadReleaseData()
{
    PublishReader();
    SendReadSignal();
}

void ThreadedStreamBuffer::ResetPositions()
{
    m_Writer.position = 0;
    m_Writer.base = 0;
    m_WriterPublished.store(0);
}

uint32_t ThreadedStreamBuffer::GetCurrentSize() const
{
    return m_StreamMode == kModeGrowable ? m_Writer.position : m_Writer.size;
}

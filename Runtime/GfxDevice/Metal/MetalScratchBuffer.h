#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace metalsw
{
class MTLBuffer;
}
class MetalRetiredScratch;

// Where an allocation of a scratch pool went: the Metal buffer (a strong reference, replaced by
// each successful allocation), its CPU memory (without the offset), the offset and size, and the
// frame it was made in, which the owner compares with CompletedFrameIndex.
struct ScratchAllocation
{
    ScratchAllocation() = default;
    ScratchAllocation(const ScratchAllocation& other);
    ScratchAllocation& operator=(const ScratchAllocation& other);
    ~ScratchAllocation();
    // Releases the buffer and empties the record.
    void Clear();
    // Holds buffer (retained) in place of the one held.
    void SetBuffer(metalsw::MTLBuffer* value);

    metalsw::MTLBuffer* buffer = nullptr;
    uint8_t* contents = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
    int32_t frame = 0;
};

// A pool of CPU-writable Metal buffers for transient GPU data: one buffer is filled front to back
// during a frame, and a buffer is reused only after the GPU completed the frame that last used it.
// The pool grows on demand up to maxBuffers (then takes over its oldest busy buffer with a fresh
// Metal buffer instead of waiting) and releases buffers that stay free, checking every 60 frames.
// Allocate may be called from any thread (one lock); Update, Reset and destruction run on
// the device's thread. A buffer never receives bytes in two frames.
class MetalScratchBuffer
{
public:
    // One Metal buffer of a pool: filled front to back during the frame it is stamped with.
    struct BufferEntry
    {
        metalsw::MTLBuffer* buffer = nullptr;  // strong
        int32_t frame = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
        uint8_t* contents = nullptr;
    };

    // retired: where Reset hands a current buffer the GPU may still read; null releases it at once
    // (its command buffers keep the Metal buffer alive).
    MetalScratchBuffer(int32_t kind, uint32_t defaultSize, uint32_t maxBuffers, uint32_t minBuffers,
                       MetalRetiredScratch* retired = nullptr);
    virtual ~MetalScratchBuffer();
    MetalScratchBuffer(const MetalScratchBuffer&) = delete;
    MetalScratchBuffer& operator=(const MetalScratchBuffer&) = delete;

    // size bytes aligned to alignment (0: none; any value, not only powers of two), or null when
    // no buffer of the size could be made (allocation then stays as it was).
    uint8_t* Allocate(size_t size, ScratchAllocation* allocation, uint32_t alignment);
    // Once a frame: the measured need of buffers, then the trim check, under the pool's lock.
    void Update();
    // Releases every buffer; a current one the GPU may still read goes to the retired queue.
    void Reset();

    int32_t GetKind() const { return m_Kind; }
    uint32_t GetDefaultSize() const { return m_DefaultSize; }
    uint32_t GetInFlightLimit() const { return m_InFlightLimit; }
    size_t GetQueueSize() const { return m_Queue.size(); }
    const BufferEntry* GetCurrent() const { return m_Current; }
    const BufferEntry* GetQueued(size_t index) const { return index < m_Queue.size() ? m_Queue[index] : nullptr; }
    int32_t GetCreatedCount() const { return m_CreatedCount; }

    // The clock of the measuring windows (seconds); null gives GetTimeSinceStartup back. Tests.
    static void SetClockOverride(double (*clock)());

public:
    // Releases the entry's buffer and frees the entry.
    static void ReleaseEntry(BufferEntry* entry);

private:
    uint8_t* AllocateInNextBuffer(size_t size, ScratchAllocation* allocation, int32_t frame);
    uint8_t* Place(BufferEntry& entry, uint64_t start, size_t size, ScratchAllocation* allocation, int32_t frame);
    void NextBuffer(uint64_t minSize);
    void CreateBuffer(BufferEntry& entry, uint64_t minSize);
    void Trim();

    int32_t m_Kind;
    int32_t m_CreatedCount = -1;
    int32_t m_LastFrame = -1;
    uint32_t m_DefaultSize;
    uint32_t m_MaxBuffers;
    uint32_t m_MinBuffers;
    uint32_t m_InFlightLimit = 0;
    uint32_t m_StatFrames = 0;
    uint32_t m_StatTotal = 0;
    uint32_t m_StartedThisFrame = 0;
    double m_WindowStart = 0.0;
    int32_t m_MinFree = 0;
    int32_t m_TrimCounter = 0;
    BufferEntry* m_Current = nullptr;
    dynamic_array<BufferEntry*> m_Queue;
    // Nothing under it takes it again, so a plain lock serves: the recursive one costs the bump
    // half again (MetalScratchAllocate measures it).
    std::mutex m_Mutex;
    MetalRetiredScratch* m_Retired;
};

// In line: the bump is the draw path's cost (MetalScratchAllocate measures it). Offsets and sizes
// are added in 64 bits, so a large request near the end of a buffer cannot wrap past the check.
inline uint8_t* MetalScratchBuffer::Allocate(size_t size, ScratchAllocation* allocation, uint32_t alignment)
{
    // Allocations are 32-bit records: a larger request cannot be served.
    if (size > UINT32_MAX)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const int32_t frame = GetCurrentFrameIndex();
    BufferEntry* entry = m_Current;
    if (entry == nullptr || entry->frame != frame)
        return AllocateInNextBuffer(size, allocation, frame);
    uint64_t start = entry->offset;
    if (alignment != 0)
    {
        // Powers of two (what the device passes) with a mask, any other value by division.
        if ((alignment & (alignment - 1)) == 0)
            start = (start + alignment - 1) & ~uint64_t(alignment - 1);
        else
            start = (start + alignment - 1) / alignment * alignment;
    }
    if (start + size > entry->length)
        return AllocateInNextBuffer(size, allocation, frame);
    return Place(*entry, start, size, allocation, frame);
}

inline uint8_t* MetalScratchBuffer::Place(BufferEntry& entry, uint64_t start, size_t size, ScratchAllocation* allocation, int32_t frame)
{
    if (allocation != nullptr)
    {
        // A record that already holds this buffer keeps its reference (no count traffic a block).
        if (allocation->buffer != entry.buffer)
            allocation->SetBuffer(entry.buffer);
        allocation->contents = entry.contents;
        allocation->offset = uint32_t(start);
        allocation->size = uint32_t(size);
        allocation->frame = frame;
    }
    entry.offset = uint32_t(start + size);
    return entry.contents + start;
}

// Entries a pool gave up while the GPU may still read them (a pool reset or destroyed mid-frame);
// the device owns one and releases each entry once its frame has completed. Device thread only.
class MetalRetiredScratch
{
public:
    MetalRetiredScratch() : m_Entries(kMemGfxDevice) {}
    ~MetalRetiredScratch() { ReleaseRetiredScratchBuffers(true); }
    MetalRetiredScratch(const MetalRetiredScratch&) = delete;
    MetalRetiredScratch& operator=(const MetalRetiredScratch&) = delete;

    void Push(MetalScratchBuffer::BufferEntry* entry) { m_Entries.push_back(entry); }
    // Without force: only on frames whose CurrentFrameIndex is a multiple of 10, the entries whose
    // frame has completed. With force: every entry.
    void ReleaseRetiredScratchBuffers(bool force);
    size_t GetCount() const { return m_Entries.size(); }

private:
    dynamic_array<MetalScratchBuffer::BufferEntry*> m_Entries;
};


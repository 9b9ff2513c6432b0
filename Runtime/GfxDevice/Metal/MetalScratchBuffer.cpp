/*
 * Hands out short-lived GPU memory by filling one current buffer and moving to another when it is
 * full or the frame has changed. Left buffers queue in order of use, and the frame stamped on
 * each, compared with the completed frame, decides when it may be filled again. Update measures
 * how many buffers a frame starts, which steers both the choice between reusing and creating and
 * the trimming of spare ones. The queue and the current entry are changed under the pool's lock,
 * which the private helpers expect to be held already.
 */
#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"
#include <algorithm>
#include <cstdio>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/Memory/MemoryManager.h"

// ---- Allocation records ----

ScratchAllocation::ScratchAllocation(const ScratchAllocation& other)
    : buffer(metalsw::Retain(other.buffer)), contents(other.contents), offset(other.offset), size(other.size), frame(other.frame)
{
}

ScratchAllocation& ScratchAllocation::operator=(const ScratchAllocation& other)
{
    metalsw::Assign(buffer, other.buffer);
    contents = other.contents;
    offset = other.offset;
    size = other.size;
    frame = other.frame;
    return *this;
}

ScratchAllocation::~ScratchAllocation()
{
    metalsw::Release(buffer);
}

// Replaces the reference alone; contents, offset and size still describe the old buffer until the
// caller fills them in, as Place does.
void ScratchAllocation::SetBuffer(metalsw::MTLBuffer* value)
{
    metalsw::Assign(buffer, value);
}

void ScratchAllocation::Clear()
{
    metalsw::Release(buffer);
    // Nulled so that the destructor does not release the same reference again.
    buffer = nullptr;
    contents = nullptr;
    offset = 0;
    size = 0;
    frame = 0;
}

// ---- The pool ----

namespace
{
double (*s_ScratchClock)() = nullptr;

double ScratchNow()
{
    return s_ScratchClock != nullptr ? s_ScratchClock() : GetTimeSinceStartup();
}

// Memory stamped with a frame the GPU has finished.
bool IsScratchFrameDone(int32_t frame)
{
    // Strictly less: with a completed index of 7, frames up to 6 count as done and frame 7 still
    // counts as busy.
    return frame < GetCompletedFrameIndex();
}
}

void MetalScratchBuffer::SetClockOverride(double (*clock)())
{
    s_ScratchClock = clock;
}

MetalScratchBuffer::MetalScratchBuffer(int32_t kind, uint32_t defaultSize, uint32_t maxBuffers, uint32_t minBuffers,
                                       MetalRetiredScratch* retired)
    : m_Kind(kind), m_DefaultSize(defaultSize), m_MaxBuffers(std::max<uint32_t>(maxBuffers, 1)), m_MinBuffers(minBuffers),
      m_WindowStart(ScratchNow()), m_Queue(kMemGfxDevice), m_Retired(retired)
{
    // Nothing is held yet, so this only sets the starting values of the trim check.
    Reset();
}

MetalScratchBuffer::~MetalScratchBuffer()
{
    // May push the current entry to the retired queue, which must therefore outlive the pool.
    Reset();
}

void MetalScratchBuffer::ReleaseEntry(BufferEntry* entry)
{
    metalsw::Release(entry->buffer);
    ZELKO_DELETE(entry, kMemGfxDevice);
}

// The block starts at offset 0, a multiple of any alignment, so none is passed on. A failed buffer
// has null contents, and the caller's record is then left untouched.
uint8_t* MetalScratchBuffer::AllocateInNextBuffer(size_t size, ScratchAllocation* allocation, int32_t frame)
{
    NextBuffer(size);
    BufferEntry* entry = m_Current;
    if (entry->contents == nullptr || size > entry->length)
        return nullptr;
    return Place(*entry, 0, size, allocation, frame);
}

void MetalScratchBuffer::NextBuffer(uint64_t minSize)
{
    if (m_Current != nullptr)
    {
        // The entry is queued even with room left; its remaining bytes go unused until it comes
        // round again.
        m_Queue.push_back(m_Current);
        m_Current = nullptr;
    }
    const size_t queued = m_Queue.size();
    BufferEntry* popped = nullptr;
    // Until the queue reaches the measured limit, a new buffer is preferred even if the front one
    // is free: with a limit of 6, four queued entries lead to a fifth. A limit of 0 means nothing
    // is measured yet, and a free front entry is reused at once.
    if ((m_InFlightLimit == 0 || queued >= m_InFlightLimit) && queued != 0 && IsScratchFrameDone(m_Queue.front()->frame))
    {
        popped = m_Queue.front();
        m_Queue.erase(m_Queue.begin());
        popped->offset = 0;
        // A free buffer too small for the request keeps its record and gets a larger buffer.
        if (popped->length < minSize)
            CreateBuffer(*popped, minSize);
        m_Current = popped;
    }
    else if (queued < m_MaxBuffers)
    {
        m_Current = ZELKO_NEW(BufferEntry, kMemGfxDevice)();
        CreateBuffer(*m_Current, minSize);
    }
    else
    {
        // At the limit the oldest buffer is taken over while the GPU may still read it: the
        // command buffers that use its Metal buffer keep that alive, and the entry gets a new one.
        m_Current = m_Queue.front();
        m_Queue.erase(m_Queue.begin());
        CreateBuffer(*m_Current, minSize);
    }
    m_Current->offset = 0;
    m_Current->frame = GetCurrentFrameIndex();
    // Update turns this count into the in-flight limit.
    ++m_StartedThisFrame;
}

void MetalScratchBuffer::CreateBuffer(BufferEntry& entry, uint64_t minSize)
{
    // The entry is emptied first, so every early return below leaves null contents, which
    // AllocateInNextBuffer takes as failure.
    metalsw::Release(entry.buffer);
    entry.buffer = nullptr;
    entry.contents = nullptr;
    entry.length = 0;
    uint64_t length = m_DefaultSize;
    if (minSize > m_DefaultSize)
    {
        // Rounds up to a power of two: 5000 bytes over a default of 4096 give 8192. Requests up to
        // the default size get exactly the default.
        length = 1;
        while (length < minSize)
            length <<= 1;
    }
    // Lengths are 32-bit: a request that rounds up beyond that fails like a refused buffer.
    if (length > UINT32_MAX)
        return;
    metalsw::MTLDevice* device = GetMetalDevice();
    metalsw::MTLBuffer* buffer = device != nullptr ? device->newBufferWithLength(length, metalsw::MTLResourceStorageModeShared) : nullptr;
    if (buffer == nullptr)
        return;
    ++m_CreatedCount;
    char label[48];
    // The count starts at -1 and is raised first, so the first buffer of kind 2 is labelled
    // ScratchBuffer2_0.
    snprintf(label, sizeof(label), "ScratchBuffer%d_%i", m_Kind, m_CreatedCount);
    buffer->setLabel(label);
    entry.buffer = buffer;
    entry.length = uint32_t(buffer->length());
    entry.contents = static_cast<uint8_t*>(buffer->contents());
}

void MetalScratchBuffer::Update()
{
    const int32_t frame = GetCurrentFrameIndex();
    if (m_LastFrame == frame)
        return;
    m_LastFrame = frame;
    const double now = ScratchNow();
    // Restarting the sums every ten seconds lets the average follow a changed load. The limit
    // itself stays until the next frame that started a buffer.
    if (now - m_WindowStart >= 10.0)
    {
        m_WindowStart = now;
        m_StatFrames = 0;
        m_StatTotal = 0;
    }
    // Allocations on other threads count started buffers and read the limit: both under the lock.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_StartedThisFrame != 0)
    {
        ++m_StatFrames;
        m_StatTotal += m_StartedThisFrame;
        m_StartedThisFrame = 0;
        // Three frames' worth of the average, in whole numbers: 7 buffers over 3 frames give 2, so
        // the limit is 6. Frames that started none are not counted, so the divisor and the average
        // are at least 1.
        m_InFlightLimit = 3 * (m_StatTotal / m_StatFrames);
    }
    Trim();
}

void MetalScratchBuffer::Trim()
{
    // Under the lock (Update holds it): other threads allocating change the queue meanwhile.
    if (++m_TrimCounter < 60)
        return;
    int32_t freeCount = 0;
    for (BufferEntry* entry : m_Queue)
        freeCount += IsScratchFrameDone(entry->frame) ? 1 : 0;
    m_MinFree = std::min(freeCount, m_MinFree);
    if (m_MinFree >= 2)
    {
        // Gives back about a third of the spare buffers, at least one: 8 free release 2, and 2
        // free release 1.
        int32_t toRelease = std::max((m_MinFree - 1) / 3, 1);
        for (size_t i = 0; i < m_Queue.size() && toRelease > 0;)
        {
            // Tested before each release, so trimming never takes the queue below the in-flight
            // limit or the minimum.
            if ((m_InFlightLimit != 0 && m_Queue.size() <= m_InFlightLimit) || m_Queue.size() <= m_MinBuffers)
                break;
            if (!IsScratchFrameDone(m_Queue[i]->frame))
            {
                ++i;
                continue;
            }
            ReleaseEntry(m_Queue[i]);
            m_Queue.erase(m_Queue.begin() + i);
            --toRelease;
        }
    }
    m_MinFree = int32_t(m_MaxBuffers);
    m_TrimCounter = 0;
}

// The measured limit and its sums survive, so a pool that is used again starts from the need
// already known.
void MetalScratchBuffer::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (BufferEntry* entry : m_Queue)
        ReleaseEntry(entry);
    m_Queue.clear();
    if (m_Current != nullptr)
    {
        // A finished entry is freed here; otherwise the retired queue becomes its owner.
        if (IsScratchFrameDone(m_Current->frame) || m_Retired == nullptr)
            ReleaseEntry(m_Current);
        else
            m_Retired->Push(m_Current);
        m_Current = nullptr;
    }
    m_MinFree = int32_t(m_MaxBuffers);
    m_TrimCounter = 0;
}

// ---- Retired buffers ----

void MetalRetiredScratch::ReleaseRetiredScratchBuffers(bool force)
{
    if (!force && GetCurrentFrameIndex() % 10 != 0)
        return;
    for (size_t i = 0; i < m_Entries.size();)
    {
        if (force || IsScratchFrameDone(m_Entries[i]->frame))
        {
            MetalScratchBuffer::ReleaseEntry(m_Entries[i]);
            // The next entry moves into slot i, so i advances only past entries that are kept.
            m_Entries.erase(m_Entries.begin() + i);
        }
        else
            ++i;
    }
}

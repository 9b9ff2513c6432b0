/*
 * Streams byte ranges of files to upload callbacks through one shared ring of memory. QueueUpload
 * links a pooled record into a queue under the mutex; the thread running the slices then takes it
 * through its stages: StartRead reserves a ring block and issues the read, FinishRead picks up the
 * result, CallReadDone reports it, and Complete frees the block and recycles the record.
 * TimeSlicedUpdate drives these steps, and WaitForUpload repeats it until one handle is done. The
 * issued, completed and queued counts tell ResizeRingBuffer when no block is in use, so that the
 * ring can be replaced or freed.
 */
#include "Runtime/Graphics/AsyncUploadManager.h"
#include <algorithm>
#include <thread>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/FileUtilities.h"

namespace
{
AsyncUploadManager* s_Manager = nullptr;

// The size of a wait's slices: one blocking wait keeps the other queued uploads moving.
constexpr int kWaitSliceMs = 2;
// Ring blocks start 16 bytes apart, so that texel data in them is aligned for any reader.
constexpr uint64_t kRingBlockAlignment = 16;
// The largest ring: its capacity, a power of two, must fit 32 bits.
constexpr uint64_t kLargestRing = uint64_t(1) << 31;

// Rounds up to a power of two: 3 MB gives 4 MB, and 0 gives 1. The size must not exceed
// kLargestRing, since past it the shift would overflow to 0 and the loop would never end; both
// places that raise m_RequestedRingSize keep to that limit.
uint32_t RingCapacityFor(uint32_t size)
{
    uint32_t capacity = 1;
    while (capacity < size)
        capacity <<= 1;
    return capacity;
}
}

AsyncUploadRingBuffer::AsyncUploadRingBuffer(uint32_t capacity) : m_Capacity(capacity)
{
    Assert(capacity != 0 && (capacity & (capacity - 1)) == 0);
    m_Data = static_cast<uint8_t*>(ZELKO_MALLOC_NULL(kMemGfxDevice, capacity));
    m_OwnsData = m_Data != nullptr;
    // Without memory the ring has no room: every allocation fails and the requests fail as reads.
    if (m_Data == nullptr)
        m_Capacity = 0;
}

AsyncUploadRingBuffer::~AsyncUploadRingBuffer()
{
    if (m_OwnsData)
        ZELKO_FREE(kMemGfxDevice, m_Data);
}

// While not wrapped, the free room is the tail behind the writer and the bytes before the reader.
// Once wrapped, it is the gap up to the reader less one byte. The wrap count tells a full ring
// from an empty one when both positions are equal.
uint8_t* AsyncUploadRingBuffer::Allocate(uint32_t n)
{
    // Pairs with the release store in Release: bytes the consumer gave back are reused only after
    // it has finished with them.
    const uint32_t read = m_Read.load(std::memory_order_acquire);
    uint32_t write = m_Write.load(std::memory_order_relaxed);
    uint32_t at = write;
    uint32_t room = 0;
    if (m_WrapCount.load(std::memory_order_relaxed) != 0)
        room = read > write ? read - write - 1 : 0;
    else if (read <= write)
    {
        const uint32_t tail = m_Capacity - write;
        // An empty ring offers its whole capacity from the start, wherever its positions stand.
        // With capacity 64 and both positions at 48, a block of 32 does not fit the tail of 16, so
        // it goes to offset 0, with the end marker at 48 and the writer at 32.
        const uint32_t beforeReader = read < write ? read : m_Capacity;
        if (tail >= n || beforeReader < n)
            room = tail;
        else
        {
            at = 0;
            room = beforeReader;
        }
    }
    if (room < n || n == 0)
        return nullptr;
    // A writer already at 0 has nothing to wrap, so the marker and the count change only when a
    // used stretch is left behind.
    if (at == 0 && write != 0)
    {
        m_EndMarker = write;
        m_Write.store(0, std::memory_order_relaxed);
        m_WrapCount.fetch_add(1, std::memory_order_relaxed);
    }
    m_Write.fetch_add(n, std::memory_order_release);
    return m_Data + at;
}

// n is expected to be the size of one whole block. A block never crosses the end marker, so one
// call never has to release bytes on both sides of it.
void AsyncUploadRingBuffer::Release(uint32_t n)
{
    uint32_t read = m_Read.load(std::memory_order_relaxed);
    const uint32_t write = m_Write.load(std::memory_order_acquire);
    uint32_t available = 0;
    if (m_WrapCount.load(std::memory_order_relaxed) != 0)
    {
        // What is left before the marker goes first. Once the reader has reached the marker, it
        // jumps to 0 and the wrap ends: with the marker and reader at 48 and the writer at 32,
        // releasing 32 moves the reader to 0 and then to 32, which leaves the ring empty.
        available = m_EndMarker >= read ? m_EndMarker - read : 0;
        if (write != 0 && available == 0)
        {
            // The oldest block is the first one after the writer wrapped.
            available = write;
            if (read != 0)
            {
                read = 0;
                m_Read.store(0, std::memory_order_relaxed);
                m_WrapCount.fetch_sub(1, std::memory_order_relaxed);
            }
        }
    }
    else
        available = write > read ? write - read : 0;
    // Clamped so that the reader cannot overtake the writer.
    m_Read.fetch_add(n < available ? n : available, std::memory_order_release);
}

AsyncUploadManager& AsyncUploadManager::Instance()
{
    Assert(s_Manager != nullptr);
    return *s_Manager;
}

AsyncUploadManager* AsyncUploadManager::Get()
{
    return s_Manager;
}

void InitializeAsyncUploadManager()
{
    if (s_Manager == nullptr)
        s_Manager = ZELKO_NEW(AsyncUploadManager, kMemManager)();
}

void CleanupAsyncUploadManager()
{
    if (s_Manager == nullptr)
        return;
    AsyncUploadManager* manager = s_Manager;
    // Cleared before the delete, so Get answers null while the destructor runs.
    s_Manager = nullptr;
    ZELKO_DELETE(manager, kMemManager);
}

// Walks every record through madeLink, which covers pending and pooled ones alike. No callback
// runs for requests still pending. The ring goes last because running reads write into it.
AsyncUploadManager::~AsyncUploadManager()
{
    while (AsyncUploadRequest* record = m_AllRecords)
    {
        m_AllRecords = record->madeLink;
        if (record->read != nullptr)
        {
            // A read still running writes into the record's block: it ends first. (A stopped
            // reader has already failed what it had queued.)
            if (record->read->status.load() == AsyncReadCommand::kReadInProgress)
                GetAsyncReadManager().WaitForRequest(*record->read);
            ZELKO_DELETE(record->read, kMemGfxDevice);
        }
        ZELKO_DELETE(record, kMemGfxDevice);
    }
    if (m_Ring != nullptr)
        ZELKO_DELETE(m_Ring, kMemGfxDevice);
}

// Call with m_Mutex held. A reused record keeps its version and its read command; QueueUpload
// resets the rest.
AsyncUploadRequest* AsyncUploadManager::TakeRecord()
{
    if (AsyncUploadRequest* record = m_FreeRecords)
    {
        m_FreeRecords = record->poolLink;
        record->poolLink = nullptr;
        return record;
    }
    AsyncUploadRequest* record = ZELKO_NEW(AsyncUploadRequest, kMemGfxDevice)();
    record->madeLink = m_AllRecords;
    m_AllRecords = record;
    return record;
}

AsyncUploadHandle AsyncUploadManager::QueueUpload(const char* path, uint32_t fileOffset, uint32_t dataSize, uint32_t extraSize,
                                                  const AsyncUploadCallbacks& callbacks)
{
    MutexLock lock(m_Mutex);
    AsyncUploadRequest* request = TakeRecord();
    request->path = path;
    request->fileOffset = fileOffset;
    request->dataSize = dataSize;
    request->extraSize = extraSize;
    request->callbacks = callbacks;
    request->buffer = nullptr;
    request->extraBuffer = nullptr;
    request->reservedSize = 0;
    request->readDoneCalled = false;
    request->postReadFence = JobFence();
    request->stage = AsyncUploadRequest::kStageQueued;
    request->queueLink = nullptr;
    // Version 0 is never handed out, even after the counter wraps. A first request gets version 1
    // and its completion makes it 2, so the next request on the same record is handed 2 and the
    // old handle with 1 reads as done.
    if (request->version.load(std::memory_order_relaxed) == 0)
        request->version.store(1, std::memory_order_relaxed);
    request->pending = true;
    if (m_QueueTail != nullptr)
        m_QueueTail->queueLink = request;
    else
        m_QueueHead = request;
    m_QueueTail = request;
    ++m_PendingCount;
    m_QueuedCount.fetch_add(1, std::memory_order_relaxed);
    return AsyncUploadHandle{request, request->version.load(std::memory_order_relaxed)};
}

// Takes no lock. The acquire pairs with the release in Unlink, so a caller that sees true also
// sees what the completing thread wrote before it. Stale handles may be asked about, because
// records stay allocated as long as the manager does.
bool AsyncUploadManager::IsUploadDone(const AsyncUploadHandle& handle) const
{
    return handle.request == nullptr || handle.request->version.load(std::memory_order_acquire) != handle.version;
}

int AsyncUploadManager::GetPendingCount() const
{
    MutexLock lock(m_Mutex);
    return m_PendingCount;
}

AsyncUploadHandle AsyncUploadManager::GetLastQueuedHandle() const
{
    MutexLock lock(m_Mutex);
    return m_QueueTail != nullptr ? AsyncUploadHandle{m_QueueTail, m_QueueTail->version.load(std::memory_order_relaxed)} : AsyncUploadHandle();
}

AsyncUploadRequest* AsyncUploadManager::Front() const
{
    MutexLock lock(m_Mutex);
    return m_QueueHead;
}

// Valid while the request is still queued: Unlink clears queueLink, so a loop that completes
// requests must start again from Front.
AsyncUploadRequest* AsyncUploadManager::Next(const AsyncUploadRequest& request) const
{
    MutexLock lock(m_Mutex);
    return request.queueLink;
}

// Blocks may be done out of order, but the ring frees from its oldest end. With blocks A, B and C,
// finishing B first only marks it; finishing A then releases A and B together.
void AsyncUploadManager::ReleaseRingBlock(AsyncUploadRequest& request)
{
    // Entries already done are skipped because a recycled record can appear twice: once for an
    // earlier request whose block still waits behind an older one, and once for its present block.
    for (size_t i = m_OldestRingBlock; i < m_RingBlocks.size(); ++i)
        if (m_RingBlocks[i].request == &request && !m_RingBlocks[i].done)
        {
            m_RingBlocks[i].done = true;
            break;
        }
    while (m_OldestRingBlock < m_RingBlocks.size() && m_RingBlocks[m_OldestRingBlock].done)
        m_Ring->Release(m_RingBlocks[m_OldestRingBlock++].size);
    if (m_OldestRingBlock == m_RingBlocks.size())
    {
        m_RingBlocks.clear();
        m_OldestRingBlock = 0;
    }
}

void AsyncUploadManager::Complete(AsyncUploadRequest& request)
{
    if (request.buffer != nullptr)
        ReleaseRingBlock(request);
    request.buffer = request.extraBuffer = nullptr;
    ++m_CompletedCount;
    {
        // The lock ends before the files are closed. A request queued by another thread in between
        // has no read running yet, since reads are started by the thread that is here.
        MutexLock lock(m_Mutex);
        Unlink(request);
        if (m_PendingCount != 0)
            return;
    }
    for (const core::string& path : m_ReadPaths)
        GetAsyncReadManager().CloseCachedFile(path);
    m_ReadPaths.clear();
}

// Call with m_Mutex held. The queue is singly linked, so the predecessor is searched from the
// head; that is immediate for the front request and a walk for one given up in mid-queue.
void AsyncUploadManager::Unlink(AsyncUploadRequest& request)
{
    AsyncUploadRequest* previous = nullptr;
    for (AsyncUploadRequest* at = m_QueueHead; at != nullptr && at != &request; at = at->queueLink)
        previous = at;
    (previous != nullptr ? previous->queueLink : m_QueueHead) = request.queueLink;
    if (m_QueueTail == &request)
        m_QueueTail = previous;
    request.queueLink = nullptr;
    request.pending = false;
    // From here on the handle reads as done on any thread, so the callbacks must have run before
    // this.
    request.version.fetch_add(1, std::memory_order_release);
    --m_PendingCount;
    request.poolLink = m_FreeRecords;
    m_FreeRecords = &request;
}

// True means the request was dealt with, by a started read or by failing; false leaves it queued
// for a later slice, though a larger ring size may have been noted.
bool AsyncUploadManager::StartRead(AsyncUploadRequest& request)
{
    // The range is outside data: it must lie inside the file before anything is allocated for it.
    // A request larger than any ring fails the same way.
    const uint64_t end = uint64_t(request.fileOffset) + uint64_t(request.dataSize);
    const uint64_t reserved = uint64_t(request.dataSize) + uint64_t(request.extraSize);
    // Rounded up to the block alignment: 100 data bytes and 20 extra make 120, which takes a block
    // of 128. The sums are 64-bit so that large 32-bit sizes cannot wrap past the checks.
    const uint64_t block = (reserved + kRingBlockAlignment - 1) & ~(kRingBlockAlignment - 1);
    const core::string path(request.path != nullptr ? request.path : "");
    if (path.empty() || end > GetFileLength(path) || request.dataSize == 0 || block > kLargestRing)
    {
        request.stage = AsyncUploadRequest::kStageFailed;
        // A failure counts as issued too, because Complete will count it as completed and the two
        // must meet again.
        ++m_IssuedCount;
        return true;
    }
    // The next ring holds it; until then the request waits.
    if (block >= m_RingSize && block > m_RequestedRingSize)
        m_RequestedRingSize = uint32_t(block);
    // The ring is null here when the request was queued just after ResizeRingBuffer found the
    // manager idle; the next slice makes one.
    if (m_ReadsInFlight >= kReadSlotCount || m_Ring == nullptr)
        return false;
    request.buffer = m_Ring->Allocate(uint32_t(block));
    if (request.buffer == nullptr)
        return false;
    m_RingBlocks.push_back(RingBlock{&request, uint32_t(block), false});
    request.reservedSize = uint32_t(reserved);
    ++m_IssuedCount;
    ++m_ReadsInFlight;
    // Lies directly behind the data, so it is 16-byte aligned only when dataSize is a multiple of
    // 16.
    request.extraBuffer = request.extraSize != 0 ? request.buffer + request.dataSize : nullptr;
    if (request.read == nullptr)
        request.read = ZELKO_NEW(AsyncReadCommand, kMemGfxDevice)();
    AsyncReadCommand& read = *request.read;
    read.path = path;
    read.buffer = request.buffer;
    read.size = request.dataSize;
    read.position = request.fileOffset;
    request.stage = AsyncUploadRequest::kStageReading;
    if (std::find(m_ReadPaths.begin(), m_ReadPaths.end(), path) == m_ReadPaths.end())
        m_ReadPaths.push_back(path);
    GetAsyncReadManager().Request(read);
    return true;
}

void AsyncUploadManager::ResizeRingBuffer(int bufferSizeMB)
{
    // Unequal counts mean that some issued request may still hold a ring block, so the ring must
    // stay as it is.
    if (m_IssuedCount != m_CompletedCount)
        return;
    uint32_t issued = m_IssuedCount;
    // Idle means that everything queued was also issued and completed. The exchange checks and
    // clears in one step: if another thread has just queued a fourth request after three were
    // issued, 4 differs from 3, nothing is reset and the ring is kept or grown for it.
    if (m_QueuedCount.compare_exchange_strong(issued, 0, std::memory_order_acq_rel))
    {
        if (m_Ring != nullptr)
            ZELKO_DELETE(m_Ring, kMemGfxDevice);
        m_Ring = nullptr;
        m_RingSize = m_RequestedRingSize = 0;
        m_IssuedCount = m_CompletedCount = 0;
        return;
    }
    // A budget of 0 still gets a ring: the requests would otherwise wait for ever.
    uint64_t budget = uint64_t(bufferSizeMB > 0 ? bufferSizeMB : 1) << 20;
    budget = budget < kLargestRing ? budget : kLargestRing;
    if (budget > m_RequestedRingSize)
        m_RequestedRingSize = uint32_t(budget);
    // Within a busy period the ring only grows; a smaller budget takes effect after the manager
    // has been idle.
    if (m_RequestedRingSize <= m_RingSize)
        return;
    if (m_Ring != nullptr)
        ZELKO_DELETE(m_Ring, kMemGfxDevice);
    m_RingSize = m_RequestedRingSize;
    m_PeakRingSize = m_RingSize > m_PeakRingSize ? m_RingSize : m_PeakRingSize;
    m_Ring = ZELKO_NEW(AsyncUploadRingBuffer, kMemGfxDevice)(RingCapacityFor(m_RingSize));
}

// Does nothing unless the request is reading, so the slot is given back once per read.
void AsyncUploadManager::FinishRead(AsyncUploadRequest& request)
{
    if (request.stage != AsyncUploadRequest::kStageReading)
        return;
    const int32_t status = request.read->status.load();
    if (status == AsyncReadCommand::kReadInProgress)
        return;
    request.stage = status == AsyncReadCommand::kReadDone ? AsyncUploadRequest::kStageRead : AsyncUploadRequest::kStageFailed;
    --m_ReadsInFlight;
}

void AsyncUploadManager::CallReadDone(AsyncUploadRequest& request)
{
    // Keeps the callback to one call per request, whichever of the slices or CompleteUnread gets
    // here first. After a failure it receives the user data with null buffers and zero sizes.
    if (request.readDoneCalled)
        return;
    request.readDoneCalled = true;
    const bool succeeded = request.stage == AsyncUploadRequest::kStageRead;
    AsyncUploadBuffers buffers;
    buffers.userData = request.callbacks.userData;
    if (succeeded)
    {
        buffers.buffer = request.buffer;
        buffers.dataSize = int(request.dataSize);
        buffers.extraBuffer = request.extraBuffer;
        buffers.extraSize = int(request.extraSize);
    }
    if (request.callbacks.readDone != nullptr)
        request.postReadFence = request.callbacks.readDone(succeeded, &buffers);
}

// The order matters: completions free ring blocks and may bring the counts level, which lets the
// ring be resized before new reads take blocks from it.
void AsyncUploadManager::TimeSlicedUpdate(GfxDevice* device, int timeSliceMs, int bufferSizeMB)
{
    const uint64_t start = GetClockTicks();
    // A slice of 0 or less uploads nothing, but still reports reads, completes failed requests and
    // starts new reads.
    const uint64_t limitNs = timeSliceMs > 0 ? uint64_t(timeSliceMs) * 1000000u : 0;

    // Reads that ended, oldest first, up to the first one still running.
    for (AsyncUploadRequest* request = Front(); request != nullptr; request = Next(*request))
    {
        // Reads start in queue order and stop at the first that must wait, so everything behind a
        // queued request is queued as well.
        if (request->stage == AsyncUploadRequest::kStageQueued)
            break;
        FinishRead(*request);
        if (request->stage == AsyncUploadRequest::kStageReading)
            break;
        CallReadDone(*request);
    }
    // Completion in queuing order: failed reads at once, uploads while the slice lasts.
    while (AsyncUploadRequest* request = Front())
    {
        if (request->stage == AsyncUploadRequest::kStageFailed && request->readDoneCalled)
        {
            Complete(*request);
            continue;
        }
        if (request->stage != AsyncUploadRequest::kStageRead || !request->readDoneCalled)
            break;
        // The slice never waits for a post-read job: the request is looked at again next slice.
        if (!IsFenceDone(request->postReadFence))
            break;
        // Checked before an upload, not during it: with a 2 ms slice, an upload begun at 1.9 ms
        // runs to its end.
        if (TicksToNanoseconds(GetClockTicks() - start) >= limitNs)
            break;
        AsyncUploadBuffers buffers;
        buffers.userData = request->callbacks.userData;
        buffers.buffer = request->buffer;
        buffers.dataSize = int(request->dataSize);
        buffers.extraBuffer = request->extraBuffer;
        buffers.extraSize = int(request->extraSize);
        if (request->callbacks.upload != nullptr)
            request->callbacks.upload(device, &buffers);
        Complete(*request);
    }
    ResizeRingBuffer(bufferSizeMB);
    // The reads of requests queued since, in queuing order: one that must wait stops the rest.
    for (AsyncUploadRequest* request = Front(); request != nullptr; request = Next(*request))
    {
        if (request->stage != AsyncUploadRequest::kStageQueued)
            continue;
        if (!StartRead(*request))
            break;
        // A request that fails at its start is reported now but completed by a later slice, in its
        // turn.
        if (request->stage == AsyncUploadRequest::kStageFailed)
            CallReadDone(*request);
    }
}

void AsyncUploadManager::WaitForUpload(GfxDevice* device, const AsyncUploadHandle& handle, int bufferSizeMB)
{
    int sliceMs = kWaitSliceMs;
    while (!IsUploadDone(handle))
    {
        // Compared after the slice to see whether anything completed. If a 3 ms read-done callback
        // eats the 2 ms slice, the count is unchanged and the next slice gets 1000 ms.
        const int pendingBefore = GetPendingCount();
        TimeSlicedUpdate(device, sliceMs, bufferSizeMB);
        if (IsUploadDone(handle))
            return;
        AsyncUploadRequest* front = Front();
        const bool reading = front != nullptr && front->stage == AsyncUploadRequest::kStageReading;
        WaitForOldestRead();
        // Work queued for the device's own thread must not starve while that thread waits here.
        if (IsRealGfxDeviceThread())
            m_WaitCallbacks.Invoke();
        // A slice that the read-done callbacks used up uploads nothing: the next one gets room
        // for at least one upload, so the wait always moves on.
        sliceMs = GetPendingCount() == pendingBefore && !reading ? 1000 : kWaitSliceMs;
    }
}

// Leaves the stage untouched; the next slice's FinishRead picks up the result. A front request
// that is still queued is not waited for, so callers must loop.
bool AsyncUploadManager::WaitForOldestRead()
{
    AsyncUploadRequest* front = Front();
    if (front == nullptr)
        return false;
    // A post-read job is not waited for here: it may need work of the waiting thread (the wait
    // callbacks) to end.
    if (front->stage == AsyncUploadRequest::kStageReading)
        GetAsyncReadManager().WaitForRequest(*front->read);
    else if (front->readDoneCalled && !IsFenceDone(front->postReadFence))
        std::this_thread::yield();
    return true;
}

void AsyncUploadManager::CompleteUnread(const AsyncUploadHandle& handle)
{
    if (IsUploadDone(handle) || !handle.request->pending)
        return;
    AsyncUploadRequest& request = *handle.request;
    if (request.stage == AsyncUploadRequest::kStageReading)
    {
        // The reader may still be writing into the request's block.
        GetAsyncReadManager().WaitForRequest(*request.read);
        // Gives the read slot back before the stage is overwritten below.
        FinishRead(request);
    }
    else if (request.stage == AsyncUploadRequest::kStageQueued)
        ++m_IssuedCount; // given up before its read: counted as issued, so the manager goes idle
    // A post-read job still works in the request's bytes.
    WaitForFence(request.postReadFence);
    // Forced even after a successful read, so that a read-done callback not yet called is told of
    // failure; one already called is not called again.
    request.stage = AsyncUploadRequest::kStageFailed;
    CallReadDone(request);
    Complete(request);
}

#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/BaseClasses/CallbackArray.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
struct AsyncUploadRequest;

// The one buffer that the reads of a busy period share: one producer allocates blocks in order and
// one consumer releases them in the same order (both the device thread in this engine). The
// writer wraps to the start when the tail is too short and the start has room; the end marker
// records where it wrapped so that the reader follows. The capacity is a power of two; a block is
// contiguous and never overlaps a block not yet released.
class AsyncUploadRingBuffer
{
public:
    explicit AsyncUploadRingBuffer(uint32_t capacity);
    ~AsyncUploadRingBuffer();
    AsyncUploadRingBuffer(const AsyncUploadRingBuffer&) = delete;
    AsyncUploadRingBuffer& operator=(const AsyncUploadRingBuffer&) = delete;

    // n contiguous bytes, or null when the ring has no such room now.
    uint8_t* Allocate(uint32_t n);
    // Releases the oldest n bytes still allocated.
    void Release(uint32_t n);

    uint8_t* GetData() const { return m_Data; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_Read.load(std::memory_order_relaxed); }
    uint32_t GetWritePosition() const { return m_Write.load(std::memory_order_relaxed); }
    uint32_t GetWrapCount() const { return m_WrapCount.load(std::memory_order_relaxed); }
    uint32_t GetEndMarker() const { return m_EndMarker; }

private:
    uint8_t* m_Data = nullptr;
    bool m_OwnsData = false;
    uint32_t m_Capacity = 0;
    std::atomic<uint32_t> m_Read{0};
    std::atomic<uint32_t> m_Write{0};
    std::atomic<uint32_t> m_WrapCount{0};
    uint32_t m_EndMarker = 0;
};

// What a callback of an upload request is handed: the request's user data and the bytes read for
// it (data, then the extra room reserved behind it).
struct AsyncUploadBuffers
{
    void* userData = nullptr;
    uint8_t* buffer = nullptr;
    int dataSize = 0;
    uint8_t* extraBuffer = nullptr;
    int extraSize = 0;
};

// readDone learns whether the file read succeeded and answers the fence of a job it started on the
// bytes (empty when none); upload runs on the device thread once the read and that job are done.
struct AsyncUploadCallbacks
{
    JobFence (*readDone)(bool succeeded, const AsyncUploadBuffers* buffers) = nullptr;
    void (*upload)(GfxDevice* device, const AsyncUploadBuffers* buffers) = nullptr;
    void* userData = nullptr;
};

// A pending upload as its owner sees it: the request and the request's version when it was queued.
// The request is done once its version moved on; a null request means nothing is pending.
struct AsyncUploadHandle
{
    AsyncUploadRequest* request = nullptr;
    uint32_t version = 0;
    bool IsNull() const { return request == nullptr; }
};

struct AsyncReadCommand;

// One queued upload: a byte range of a file and the two callbacks. Records are pooled and reused;
// the version is set to 1 when a record is first queued and grows by one each time a request on
// it completes, never reset, so an old handle never matches a reused record.
struct AsyncUploadRequest
{
    // Where a request is between queuing and completion.
    enum Stage : uint8_t
    {
        kStageQueued = 0,
        kStageReading,
        kStageRead,
        kStageFailed,
    };

    AsyncUploadRequest* poolLink = nullptr;
    AsyncUploadRequest* madeLink = nullptr;
    // Incremented (release) by the device thread, read (acquire) by the loading thread.
    std::atomic<uint32_t> version{0};
    const char* path = nullptr;
    uint32_t fileOffset = 0;
    uint32_t dataSize = 0;
    uint8_t* buffer = nullptr;
    uint8_t* extraBuffer = nullptr;
    uint32_t extraSize = 0;
    uint32_t reservedSize = 0;
    AsyncUploadCallbacks callbacks;
    bool pending = false;
    bool readDoneCalled = false;
    // The post-read job started by readDone; the upload waits until it is done.
    JobFence postReadFence;
    Stage stage = kStageQueued;
    // The next request in queuing order while pending.
    AsyncUploadRequest* queueLink = nullptr;
    // The file read of this record, made on its first read and kept with it.
    AsyncReadCommand* read = nullptr;
};

// The asynchronous upload manager: requests queued from any thread, each read whole from its file
// range through the engine's asynchronous reader into a block of one shared ring, and completed in
// queuing order by the device thread's time slices: a read that succeeded is handed to its upload
// callback once its post-read job is done (while the slice lasts), a failed one only to its
// read-done callback. At most 32 reads are in flight; a request without a free read or ring room
// waits, first in line. The ring exists only while requests are pending: made between busy
// spells at least bufferSizeMB and large enough for the largest request (a power of two), and
// freed by the first slice after the last completion. A range that does not lie inside its file
// fails without being read or allocated. Once idle, it closes the reader's cached handles of the
// files it read. The queue is guarded by one mutex; slices, waits and completion run on the
// thread that executes device calls. One instance, made
// and destroyed by the rendering module's class callbacks (InitializeAsyncUploadManager and
// CleanupAsyncUploadManager, main thread).
class AsyncUploadManager
{
public:
    // The manager; only while it exists (see Get).
    static AsyncUploadManager& Instance();
    // Null outside the rendering module's class life.
    static AsyncUploadManager* Get();
    ~AsyncUploadManager();

    // Queues the read of dataSize bytes at fileOffset of path (which the caller keeps valid until
    // the request completes) with extraSize more bytes of room behind them. Any thread.
    AsyncUploadHandle QueueUpload(const char* path, uint32_t fileOffset, uint32_t dataSize, uint32_t extraSize,
                                  const AsyncUploadCallbacks& callbacks);
    // True once the handle's request completed (and for a null handle).
    bool IsUploadDone(const AsyncUploadHandle& handle) const;
    // One slice: the reads that ended are told to their read-done callbacks, requests complete in
    // queuing order (uploads only while timeSliceMs has not passed, checked before each one), and
    // the reads of newly queued requests start.
    void TimeSlicedUpdate(GfxDevice* device, int timeSliceMs, int bufferSizeMB);
    // Returns when the handle's request has completed, running 2 ms slices and waiting on the
    // oldest read in between.
    void WaitForUpload(GfxDevice* device, const AsyncUploadHandle& handle, int bufferSizeMB);
    // Blocks until the oldest pending request's read has ended; false when nothing is pending.
    bool WaitForOldestRead();
    // The most recently queued request; waiting for it waits for every request queued before it,
    // as requests complete in queuing order. Null when nothing is pending.
    AsyncUploadHandle GetLastQueuedHandle() const;
    // Completes a pending request without uploading it (its read, if one started, is waited for
    // first): its read-done callback learns the read failed.
    void CompleteUnread(const AsyncUploadHandle& handle);
    // Requests queued and not yet completed.
    int GetPendingCount() const;
    // Run while a thread that owns the real device waits for an upload (the render worker's
    // queued work). Register and remove on the device thread.
    CallbackArray<>& GetWaitCallbacks() { return m_WaitCallbacks; }

    // The busy period: the ring (null while idle), its size, the largest one so far, and the
    // reads issued, requests completed and requests queued since the manager was last idle.
    const AsyncUploadRingBuffer* GetRingBuffer() const { return m_Ring; }
    uint32_t GetRingSize() const { return m_RingSize; }
    uint32_t GetPeakRingSize() const { return m_PeakRingSize; }
    uint32_t GetIssuedCount() const { return m_IssuedCount; }
    uint32_t GetCompletedCount() const { return m_CompletedCount; }
    uint32_t GetQueuedCount() const { return m_QueuedCount.load(std::memory_order_relaxed); }
    static constexpr int kReadSlotCount = 32;

private:
    AsyncUploadRequest* TakeRecord();
    // Frees the request's block, takes it off the queue and returns its record to the pool.
    void Complete(AsyncUploadRequest& request);
    // The queue and pool part of completion, under the mutex.
    void Unlink(AsyncUploadRequest& request);
    // False when the request must wait for a read slot or ring room (nothing changed then).
    bool StartRead(AsyncUploadRequest& request);
    // Between busy spells: frees the ring once idle, else makes it as large as asked.
    void ResizeRingBuffer(int bufferSizeMB);
    // Marks the request's ring block done and releases the done blocks at the ring's oldest end.
    void ReleaseRingBlock(AsyncUploadRequest& request);
    void FinishRead(AsyncUploadRequest& request);
    void CallReadDone(AsyncUploadRequest& request);
    AsyncUploadRequest* Front() const;
    AsyncUploadRequest* Next(const AsyncUploadRequest& request) const;

    mutable Mutex m_Mutex;
    AsyncUploadRequest* m_FreeRecords = nullptr;
    // Every record made, pending or free, so none outlives the manager.
    AsyncUploadRequest* m_AllRecords = nullptr;
    AsyncUploadRequest* m_QueueHead = nullptr;
    AsyncUploadRequest* m_QueueTail = nullptr;
    int m_PendingCount = 0;
    // The files read since the manager was last idle: their cached handles are closed once every
    // request has completed, so no handle outlives the file system (an archive) it came from.
    dynamic_array<core::string> m_ReadPaths;

    AsyncUploadRingBuffer* m_Ring = nullptr;
    uint32_t m_RingSize = 0;
    uint32_t m_RequestedRingSize = 0;
    uint32_t m_PeakRingSize = 0;
    uint32_t m_IssuedCount = 0;
    uint32_t m_CompletedCount = 0;
    std::atomic<uint32_t> m_QueuedCount{0};
    int m_ReadsInFlight = 0;
    // Ring blocks in allocation order. Requests may complete out of that order (a wait that gives
    // a request up), so a block is released only once it and every older one are done.
    struct RingBlock
    {
        const AsyncUploadRequest* request;
        uint32_t size;
        bool done;
    };
    dynamic_array<RingBlock> m_RingBlocks;
    size_t m_OldestRingBlock = 0;
    CallbackArray<> m_WaitCallbacks;
};

// Make and destroy the one manager (nothing when it already exists, or does not). Destroying it
// waits for reads still running and frees every request.
void InitializeAsyncUploadManager();
void CleanupAsyncUploadManager();

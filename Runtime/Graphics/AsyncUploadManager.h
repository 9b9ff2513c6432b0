#pragma once
#include <cstdint>

class GfxDevice;
struct AsyncUploadRequest;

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

// readDone learns whether the file read succeeded (a job it starts is not waited on here); upload
// runs on the device thread once the data is ready.
struct AsyncUploadCallbacks
{
    void (*readDone)(bool succeeded, const AsyncUploadBuffers* buffers) = nullptr;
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

// One queued upload: a byte range of a file and the two callbacks. Records are pooled and reused;
// the version is set to 1 when a record is first queued and grows by one each time a request on
// it completes, never reset, so an old handle never matches a reused record.
struct AsyncUploadRequest
{
    AsyncUploadRequest* poolLink = nullptr;
    AsyncUploadRequest* madeLink = nullptr;
    uint32_t version = 0;
    const char* path = nullptr;
    uint32_t fileOffset = 0;
    uint32_t dataSize = 0;
    uint8_t* buffer = nullptr;
    uint8_t* extraBuffer = nullptr;
    uint32_t extraSize = 0;
    uint32_t reservedSize = 0;
    AsyncUploadCallbacks callbacks;
    bool pending = false;
};

// The asynchronous upload manager's request records, handles and completion test. Nothing reads
// streamed files here yet: a queued request stays pending until it is completed, by a wait (which,
// with no reader to bring its bytes, completes it as a failed read) or by CompleteUnread. Main
// thread.
class AsyncUploadManager
{
public:
    static AsyncUploadManager& Instance();
    ~AsyncUploadManager();

    // Queues the read of dataSize bytes at fileOffset of path (which the caller keeps valid until
    // the request completes) with extraSize more bytes of room behind them.
    AsyncUploadHandle QueueUpload(const char* path, uint32_t fileOffset, uint32_t dataSize, uint32_t extraSize,
                                  const AsyncUploadCallbacks& callbacks);
    // True once the handle's request completed (and for a null handle).
    bool IsUploadDone(const AsyncUploadHandle& handle) const;
    // Returns when the handle's request has completed.
    void WaitForUpload(GfxDevice* device, const AsyncUploadHandle& handle, int bufferSizeMB);
    // Completes a pending request whose bytes no reader brings: its read-done callback learns the
    // read failed, and the request is never uploaded.
    void CompleteUnread(const AsyncUploadHandle& handle);
    // Requests queued and not yet completed.
    int GetPendingCount() const { return m_PendingCount; }

private:
    AsyncUploadRequest* TakeRecord();
    void Complete(AsyncUploadRequest& request);

    AsyncUploadRequest* m_FreeRecords = nullptr;
    // Every record made, pending or free, so none outlives the manager.
    AsyncUploadRequest* m_AllRecords = nullptr;
    int m_PendingCount = 0;
};

#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
LazyStaticObject<AsyncUploadManager> s_Manager(kMemManager, "Graphics", "AsyncUploadManager", false);
}

AsyncUploadManager& AsyncUploadManager::Instance()
{
    return s_Manager.GetOrCreate();
}

AsyncUploadManager::~AsyncUploadManager()
{
    while (AsyncUploadRequest* record = m_AllRecords)
    {
        m_AllRecords = record->madeLink;
        ZELKO_DELETE(record, kMemGfxDevice);
    }
}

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
    AsyncUploadRequest* request = TakeRecord();
    request->path = path;
    request->fileOffset = fileOffset;
    request->dataSize = dataSize;
    request->extraSize = extraSize;
    request->callbacks = callbacks;
    request->buffer = nullptr;
    request->extraBuffer = nullptr;
    request->reservedSize = 0;
    if (request->version == 0)
        request->version = 1;
    request->pending = true;
    ++m_PendingCount;
    return AsyncUploadHandle{request, request->version};
}

bool AsyncUploadManager::IsUploadDone(const AsyncUploadHandle& handle) const
{
    return handle.request == nullptr || handle.request->version != handle.version;
}

void AsyncUploadManager::Complete(AsyncUploadRequest& request)
{
    request.pending = false;
    ++request.version;
    --m_PendingCount;
    request.poolLink = m_FreeRecords;
    m_FreeRecords = &request;
}

void AsyncUploadManager::CompleteUnread(const AsyncUploadHandle& handle)
{
    if (IsUploadDone(handle) || !handle.request->pending)
        return;
    AsyncUploadRequest& request = *handle.request;
    AsyncUploadBuffers buffers;
    buffers.userData = request.callbacks.userData;
    if (request.callbacks.readDone != nullptr)
        request.callbacks.readDone(false, &buffers);
    Complete(request);
}

void AsyncUploadManager::WaitForUpload(GfxDevice* device, const AsyncUploadHandle& handle, int bufferSizeMB)
{
    (void)device, (void)bufferSizeMB;
    // No reader brings streamed bytes in this build, so waiting longer would never end.
    CompleteUnread(handle);
}

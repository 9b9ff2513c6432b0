#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// One read request: read size bytes at offset of the file at path into buffer. The caller owns
// the record and keeps it alive while its status is kReadInProgress.
struct AsyncReadCommand
{
    enum Status : int32_t
    {
        kReadDone = 0,
        kReadInProgress = 1,
        kReadFailed = 2,
        kReadIdle = 3
    };

    core::string path;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    int32_t status = kReadIdle;
};

// Serves file reads for the block cachers. This build performs every request synchronously in
// the calling thread, so a queued request is already finished when Request returns and waiting
// never blocks. Callable from any thread; each call opens, reads and closes its file.
class AsyncReadManager
{
public:
    static void Request(AsyncReadCommand& command);
    static void SyncRequest(AsyncReadCommand& command);
    static void WaitForRequest(AsyncReadCommand& command);
    static void CloseCachedFile(const core::string& path);
};

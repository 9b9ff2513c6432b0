#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Threading/Semaphore.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/FileUtilities.h"

// One read request: size bytes at position of the file at path into buffer. The caller owns the
// record and keeps it alive while its status is kReadInProgress; status and waiting change only
// under the read manager's queue lock, and status may be polled from any thread.
struct AsyncReadCommand
{
    enum Status : int32_t
    {
        kReadDone = 0,
        kReadInProgress = 1,
        kReadFailed = 2,
        kReadIdle = 3
    };

    AsyncReadCommand() { doneSignal.Create(); }
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;

    core::string path;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
    std::atomic<int32_t> status{kReadIdle};
    bool waiting = false;
    PlatformSemaphore doneSignal;
};

// Up to ten open read handles by path, the least recently used one evicted first. Callers hold
// its mutex around every use.
struct OpenFileCache
{
    static constexpr int kSlotCount = 10;

    File files[kSlotCount];
    core::string paths[kSlotCount];
    uint32_t lastUse[kSlotCount] = {};
    uint32_t useCounter = 0;
    Mutex mutex;

    // The open file of path, opening it (and evicting a slot) when needed; null, with "Could not
    // open file %s for read", when it can't be opened.
    File* Open(const core::string& path);
    void Close(const core::string& path);
    void CloseAll();
};

// Reads byte ranges of files on its "AsyncReadManager" thread, in the order they were queued, and
// synchronously on the caller's thread through a second set of open files, so synchronous reads
// never wait behind queued ones. Any thread may request, wait and read; no thread holds a cache
// mutex and the queue lock at once. Once stopped, requests still queued and every later request
// fail with kReadFailed, so no waiter hangs.
class AsyncReadManager
{
public:
    AsyncReadManager();
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Queues the command for the worker; returns at once with its status kReadInProgress, or
    // kReadFailed when the manager has stopped.
    void Request(AsyncReadCommand& command);
    // Ends the read thread after the batch it is reading; queued requests fail. Runs once; the
    // destructor calls it.
    void Stop();
    // Blocks until the command is no longer in progress.
    void WaitForRequest(AsyncReadCommand& command);
    // Reads on the calling thread; the status is kReadDone or kReadFailed on return.
    void SyncRead(AsyncReadCommand& command);
    // Closes the handles of path in both caches, so the file can be replaced or deleted.
    void CloseCachedFile(const core::string& path);

private:
    static void* WorkerEntry(void* self);
    void WorkerLoop();
    void Finish(AsyncReadCommand& command, int32_t status);
    static int32_t ReadThrough(OpenFileCache& cache, AsyncReadCommand& command);

    dynamic_array<AsyncReadCommand*> m_Pending;
    Mutex m_PendingLock;
    // Set under m_PendingLock when the worker has ended: nothing takes the queue any more.
    bool m_Stopped = false;
    Thread m_Thread;
    PlatformSemaphore m_WakeSignal;
    OpenFileCache m_ThreadFiles;
    OpenFileCache m_SyncFiles;
};

// Engine initialization creates the one manager; shutdown destroys it. Without one, the first use
// creates it, and the runtime's clean-up destroys it.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
AsyncReadManager& GetAsyncReadManager();

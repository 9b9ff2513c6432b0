/*
 * Reads files on one worker thread or directly on the caller's thread, each way through its own
 * cache of open files. A request joins a pending list and wakes the worker, which swaps out the
 * whole list, reads each record and publishes its status through Finish. The pending list, the
 * stop flag and the waiting flags share one lock, and each cache has its own. Stopping joins the
 * worker before the leftover records are failed, so a record is finished by one side only.
 */
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
std::atomic<AsyncReadManager*> s_Manager{nullptr};
Mutex s_ManagerLock;

void NothingAtStart(void*)
{
}

void DestroyAtCleanup(void*)
{
    DestroyAsyncReadManager();
}

InitCleanupRegistry::Node s_ManagerNode;
RegisterInitCleanup s_ManagerRegistration(s_ManagerNode, &NothingAtStart, &DestroyAtCleanup, 0);
}

// ---------------------------------------------------------------------------------------------
// Open-file cache

File* OpenFileCache::Open(const core::string& path)
{
    // Stamps start at 1, because 0 in lastUse marks an empty slot.
    const uint32_t stamp = ++useCounter;
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (lastUse[i] != 0 && paths[i] == path)
        {
            lastUse[i] = stamp;
            return &files[i];
        }
    }
    int slot = 0;
    // The smallest stamp wins, so an empty slot is filled before an open file is evicted: stamps
    // beginning 5, 0, 3 select slot 1.
    for (int i = 1; i < kSlotCount; ++i)
        if (lastUse[i] < lastUse[slot])
            slot = i;
    if (files[slot].IsOpen())
        files[slot].Close();
    if (!files[slot].Open(path, kFileAccessRead))
    {
        ErrorString(Format("Could not open file %s for read", path.c_str()).c_str());
        // The slot's earlier file is already closed, so its old path and stamp must go too, or a
        // later lookup would return a closed file.
        lastUse[slot] = 0;
        paths[slot].clear();
        return nullptr;
    }
    lastUse[slot] = stamp;
    paths[slot] = path;
    return &files[slot];
}

void OpenFileCache::Close(const core::string& path)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (lastUse[i] != 0 && paths[i] == path)
        {
            files[i].Close();
            paths[i].clear();
            lastUse[i] = 0;
        }
    }
}

void OpenFileCache::CloseAll()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (files[i].IsOpen())
            files[i].Close();
        paths[i].clear();
        lastUse[i] = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Read manager

AsyncReadManager::AsyncReadManager() : m_Pending(kMemFile)
{
    m_Pending.reserve(16);
    m_WakeSignal.Create();
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Run(&AsyncReadManager::WorkerEntry, this);
}

AsyncReadManager::~AsyncReadManager()
{
    // Joins the worker first, so it can't be reading through m_ThreadFiles while the handles are
    // closed.
    Stop();
    {
        MutexLock lock(m_ThreadFiles.mutex);
        m_ThreadFiles.CloseAll();
    }
    MutexLock lock(m_SyncFiles.mutex);
    m_SyncFiles.CloseAll();
}

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    {
        MutexLock lock(m_PendingLock);
        if (m_Stopped)
        {
            // No thread would ever take it; a waiter that got here first is woken.
            command.status = AsyncReadCommand::kReadFailed;
            if (command.waiting)
                command.doneSignal.Signal();
            return;
        }
        // Set under the lock and before the push, so the worker can't finish the record first and
        // have its result overwritten.
        command.status = AsyncReadCommand::kReadInProgress;
        m_Pending.push_back(&command);
    }
    m_WakeSignal.Signal();
}

void AsyncReadManager::Stop()
{
    {
        MutexLock lock(m_PendingLock);
        if (m_Stopped)
            return;
    }
    // The quit flag is stored sequentially consistent; the wake signal publishes it.
    m_Thread.SignalQuit();
    m_WakeSignal.Signal();
    m_Thread.WaitForExit(false);
    // What the worker never took would leave its waiters blocked forever: it fails instead.
    dynamic_array<AsyncReadCommand*> left(kMemFile);
    {
        MutexLock lock(m_PendingLock);
        // Set in the same locked step as the swap: a request that came earlier is in the swapped
        // list, and one that comes later is refused in Request.
        m_Stopped = true;
        left.swap(m_Pending);
    }
    for (AsyncReadCommand* command : left)
        Finish(*command, AsyncReadCommand::kReadFailed);
}

// A command has one waiting flag and gets one signal, so only one thread at a time may wait for
// it.
void AsyncReadManager::WaitForRequest(AsyncReadCommand& command)
{
    if (command.status != AsyncReadCommand::kReadInProgress)
        return;
    {
        // Finish signals only when waiting is set. The status is therefore tested again under the
        // lock: setting the flag on a command that finished since the first test would block
        // forever.
        MutexLock lock(m_PendingLock);
        if (command.status != AsyncReadCommand::kReadInProgress)
            return;
        command.waiting = true;
    }
    command.doneSignal.WaitForSignal();
    MutexLock lock(m_PendingLock);
    command.waiting = false;
}

int32_t AsyncReadManager::ReadThrough(OpenFileCache& cache, AsyncReadCommand& command)
{
    // Held across the read as well, since the File pointer refers to a slot that another thread's
    // Open could evict.
    MutexLock lock(cache.mutex);
    File* file = cache.Open(command.path);
    if (file == nullptr)
        return AsyncReadCommand::kReadFailed;
    const uint64_t bytesRead = file->Read(command.position, command.buffer, command.size);
    return bytesRead == command.size ? AsyncReadCommand::kReadDone : AsyncReadCommand::kReadFailed;
}

// Bypasses the queue, so it still reads after Stop.
void AsyncReadManager::SyncRead(AsyncReadCommand& command)
{
    command.status = ReadThrough(m_SyncFiles, command);
}

void AsyncReadManager::Finish(AsyncReadCommand& command, int32_t status)
{
    MutexLock lock(m_PendingLock);
    // A caller that polls may free its record as soon as it sees the status, so the status is the
    // last thing read or written here unless the caller waits (then it cannot leave before the
    // signal and this lock).
    const bool waiting = command.waiting;
    command.status = status;
    if (waiting)
        command.doneSignal.Signal();
}

void AsyncReadManager::CloseCachedFile(const core::string& path)
{
    {
        // Waits for a read under way in this cache. A request still queued for the path opens the
        // file again when its turn comes.
        MutexLock lock(m_ThreadFiles.mutex);
        m_ThreadFiles.Close(path);
    }
    MutexLock lock(m_SyncFiles.mutex);
    m_SyncFiles.Close(path);
}

void* AsyncReadManager::WorkerEntry(void* self)
{
    static_cast<AsyncReadManager*>(self)->WorkerLoop();
    return nullptr;
}

void AsyncReadManager::WorkerLoop()
{
    dynamic_array<AsyncReadCommand*> batch(kMemFile);
    batch.reserve(16);
    for (;;)
    {
        m_WakeSignal.WaitForSignal();
        {
            MutexLock lock(m_PendingLock);
            // Takes all that is queued in one step, so the reads run without the queue lock.
            // Signals left over from requests already taken lead to passes with an empty batch.
            batch.swap(m_Pending);
        }
        for (AsyncReadCommand* command : batch)
            Finish(*command, ReadThrough(m_ThreadFiles, *command));
        batch.clear();
        // Tested after the batch, so records already taken are read before the thread ends; newer
        // ones are left to Stop.
        if (m_Thread.IsQuitSignaled())
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// The one manager

void CreateAsyncReadManager()
{
    MutexLock lock(s_ManagerLock);
    // Tested under the lock, so two threads whose first use coincides share one manager.
    if (s_Manager.load() == nullptr)
        s_Manager.store(ZELKO_NEW_ALIGNED(AsyncReadManager, kMemFile, 16)());
}

void DestroyAsyncReadManager()
{
    MutexLock lock(s_ManagerLock);
    // The lock stays held until the destructor has joined the worker. A GetAsyncReadManager call
    // that finds null meanwhile waits for it, then creates a new manager.
    AsyncReadManager* manager = s_Manager.exchange(nullptr);
    ZELKO_DELETE(manager, kMemFile);
}

AsyncReadManager& GetAsyncReadManager()
{
    if (s_Manager.load() == nullptr)
        CreateAsyncReadManager();
    return *s_Manager.load();
}

#include "Runtime/Misc/BatchDelete.h"
#include <sched.h>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Threading/ThreadedStreamBuffer.h"

// Stream layout, repeated: an int32 slot count (0 ends the stream) padded to 8 bytes, then that
// many 8-byte object pointers (null slots are skipped). Every item is a multiple of 8 bytes, so
// the slots always start on a multiple of 8 of the stream position.
struct BatchDeleter::Implementation
{
    Thread thread;
    ThreadedStreamBuffer stream;

    Implementation() : stream(ThreadedStreamBuffer::kModeThreaded, kStreamSize, kMemGarbageCollector)
    {
        // Deleting is background work: while the deleter spins for the next batch it yields the
        // processor every few passes, so a thread with work (the loading thread, the main
        // thread) is not kept waiting behind the spin when they share a processor. A yield at
        // every pass would cost as much as the whole spin many times over when nothing waits.
        stream.SetReaderIdleCallback(&YieldNowAndThen);
    }
    static void YieldNowAndThen(ThreadedStreamBuffer*)
    {
        static thread_local uint32_t passes = 0;
        if ((++passes & (kPassesBetweenYields - 1)) == 0)
            sched_yield();
    }
    static constexpr uint32_t kPassesBetweenYields = 16;
};

namespace
{
BatchDeleter* s_BatchDeleter = nullptr;

struct CountWord
{
    int32_t count;
    int32_t padding;
};
static_assert(sizeof(CountWord) == 8, "the count item keeps the slots 8-byte aligned");

// Fills batches of at most 256 slots with the objects of the IDs (null for IDs without one).
template<class Begin, class Commit>
void QueueByInstanceID(const int32_t* instanceIDs, int count, Begin begin, Commit commit)
{
    for (int done = 0; done < count;)
    {
        DeleteBatch batch = begin(count - done);
        LockObjectRegistry();
        for (int i = 0; i < batch.capacity; ++i)
            batch.objects[i] = Object::FindObjectInMemory(instanceIDs[done + i]);
        UnlockObjectRegistry();
        batch.used = batch.capacity;
        commit(batch);
        done += batch.capacity;
    }
}

int BatchCapacity(int wantedCount)
{
    return wantedCount < 1 ? 1 : (wantedCount > BatchDeleter::kMaxBatchSize ? BatchDeleter::kMaxBatchSize : wantedCount);
}

void UnregisterAndNullUnused(DeleteBatch& batch)
{
    LockObjectRegistry();
    for (int i = 0; i < batch.used; ++i)
        if (batch.objects[i] != nullptr)
            Object::Unregister(batch.objects[i]);
    UnlockObjectRegistry();
    for (int i = batch.used; i < batch.capacity; ++i)
        batch.objects[i] = nullptr;
}
}

BatchDeleter::BatchDeleter() : m_Impl(ZELKO_NEW(Implementation, kMemGarbageCollector)())
{
    m_Impl->thread.SetName("BatchDeleteObjects");
    m_Impl->thread.SetPriority(1);
    m_Impl->thread.Run(&WorkerMain, this, 0, -1);
}

BatchDeleter::~BatchDeleter()
{
    CountWord terminator = {0, 0};
    m_Impl->stream.WriteValueType(terminator);
    m_Impl->stream.WriteSubmitData();
    m_Impl->thread.WaitForExit(false);
    ZELKO_DELETE(m_Impl, kMemGarbageCollector);
}

void* BatchDeleter::WorkerMain(void* self)
{
    ThreadedStreamBuffer& stream = static_cast<BatchDeleter*>(self)->m_Impl->stream;
    for (;;)
    {
        CountWord word = stream.ReadValueType<CountWord>();
        // Destructors release the objects' managed wrappers.
        if (ScriptingDomainPtr domain = GetScriptingDomain())
            ScopedThreadAttach attach(domain);
        if (word.count <= 0)
        {
            stream.ReadReleaseData();
            return nullptr;
        }
        Object* const* slots = static_cast<Object* const*>(stream.GetReadPointer(uint32_t(word.count) * sizeof(Object*)));
        for (int i = 0; i < word.count; ++i)
            if (slots[i] != nullptr)
                DeleteUnregisteredObject(slots[i]);
        stream.ReadReleaseData();
    }
}

DeleteBatch BatchDeleter::BeginBatch(int wantedCount)
{
    DeleteBatch batch;
    batch.capacity = BatchCapacity(wantedCount);
    batch.used = 0;
    CountWord word = {batch.capacity, 0};
    m_Impl->stream.WriteValueType(word);
    batch.objects = static_cast<Object**>(m_Impl->stream.GetWritePointer(uint32_t(batch.capacity) * sizeof(Object*)));
    return batch;
}

void BatchDeleter::CommitBatch(DeleteBatch& batch)
{
    UnregisterAndNullUnused(batch);
    m_Impl->stream.WriteSubmitData();
}

void BatchDeleter::DeleteObjectsByInstanceID(const int32_t* instanceIDs, int count)
{
    QueueByInstanceID(instanceIDs, count, [this](int wanted) { return BeginBatch(wanted); },
                      [this](DeleteBatch& batch) { CommitBatch(batch); });
}

void CreateBatchDeleter()
{
    if (s_BatchDeleter == nullptr)
        s_BatchDeleter = ZELKO_NEW(BatchDeleter, kMemGarbageCollector)();
}

void DestroyBatchDeleter()
{
    ZELKO_DELETE(s_BatchDeleter, kMemGarbageCollector);
}

bool IsBatchDeleterCreated()
{
    return s_BatchDeleter != nullptr;
}

// Without a deleter the batch lives on the heap and is deleted on the committing thread.
DeleteBatch BeginDeleteBatch(int wantedCount)
{
    if (s_BatchDeleter != nullptr)
        return s_BatchDeleter->BeginBatch(wantedCount);
    DeleteBatch batch;
    batch.capacity = BatchCapacity(wantedCount);
    batch.used = 0;
    batch.objects = static_cast<Object**>(ZELKO_MALLOC(kMemGarbageCollector, size_t(batch.capacity) * sizeof(Object*)));
    return batch;
}

void CommitDeleteBatch(DeleteBatch& batch)
{
    if (s_BatchDeleter != nullptr)
    {
        s_BatchDeleter->CommitBatch(batch);
        return;
    }
    UnregisterAndNullUnused(batch);
    for (int i = 0; i < batch.used; ++i)
        DeleteUnregisteredObject(batch.objects[i]);
    ZELKO_FREE(kMemGarbageCollector, batch.objects);
    batch.objects = nullptr;
}

void DeleteObjectsByInstanceID(const int32_t* instanceIDs, int count)
{
    QueueByInstanceID(instanceIDs, count, &BeginDeleteBatch, &CommitDeleteBatch);
}

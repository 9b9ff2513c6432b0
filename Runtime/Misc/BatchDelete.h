#pragma once
#include <cstdint>

class Object;
class BatchDeleter;

// One batch of objects being handed to the deleter: `capacity` slots reserved in its stream, of
// which the writer fills the first `used`. Held by the main thread between BeginDeleteBatch and
// CommitDeleteBatch.
struct DeleteBatch
{
    int capacity;
    int used;
    Object** objects;
};

// Destruction of many objects off the main thread. The main thread unregisters the objects of a
// batch under the object lock, so nobody can reach them any more, and the "BatchDeleteObjects"
// thread runs their destructors and frees them in queue order. One writer (the main thread) and
// one reader (the deleter's thread); every begun batch is committed before the next one begins.
class BatchDeleter
{
public:
    static constexpr int kMaxBatchSize = 256;
    static constexpr uint32_t kStreamSize = 1024 * 1024;

    // Starts the thread.
    BatchDeleter();
    // Writes the terminator, waits until every queued batch is deleted and stops the thread.
    ~BatchDeleter();
    BatchDeleter(const BatchDeleter&) = delete;
    BatchDeleter& operator=(const BatchDeleter&) = delete;

    DeleteBatch BeginBatch(int wantedCount);
    void CommitBatch(DeleteBatch& batch);
    void DeleteObjectsByInstanceID(const int32_t* instanceIDs, int count);

private:
    struct Implementation;
    static void* WorkerMain(void* self);
    Implementation* m_Impl;
};

// The process-wide deleter: created by engine start before anything is destroyed, destroyed by
// engine cleanup after draining. Main thread only.
void CreateBatchDeleter();
void DestroyBatchDeleter();
bool IsBatchDeleterCreated();
// Reserves min(wantedCount, 256) slots with none used.
DeleteBatch BeginDeleteBatch(int wantedCount);
// Unregisters the used slots' objects, nulls the unused slots and hands the batch to the thread.
// Without a deleter (engine not started) the objects are deleted here and now.
void CommitDeleteBatch(DeleteBatch& batch);
// Queues the objects of the IDs in batches of at most 256; an ID without a live object is skipped.
void DeleteObjectsByInstanceID(const int32_t* instanceIDs, int count);

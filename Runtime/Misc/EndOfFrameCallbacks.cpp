/*
 * Collects callbacks from any thread in two queues and runs one of them at each frame end. The
 * side index names the current queue; a registration picks that one or its opposite, and the
 * frame-end step drains the current one before flipping the index.
 */
#include "Runtime/Misc/EndOfFrameCallbacks.h"
#include <atomic>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/AtomicQueue.h"
#include "Runtime/Threading/Mutex.h"

namespace
{
// Two queues, the current one named by side; made on first use by any thread.
struct EndOfFrameQueues
{
    std::atomic<int> side{0};
    AtomicQueue* queues[2] = {nullptr, nullptr};
};

std::atomic<EndOfFrameQueues*> s_Queues{nullptr};
Mutex s_CreateLock;

EndOfFrameQueues& GetQueues()
{
    EndOfFrameQueues* queues = s_Queues.load(std::memory_order_acquire);
    if (queues != nullptr)
        return *queues;
    // A second look under the lock keeps two threads that both saw null from making two sets of
    // queues.
    MutexLock lock(s_CreateLock);
    queues = s_Queues.load(std::memory_order_relaxed);
    if (queues == nullptr)
    {
        queues = ZELKO_NEW(EndOfFrameQueues, kMemThread)();
        queues->queues[0] = CreateAtomicQueue(kMemThread);
        queues->queues[1] = CreateAtomicQueue(kMemThread);
        s_Queues.store(queues, std::memory_order_release);
    }
    return *queues;
}

void RunSide(AtomicQueue& queue)
{
    while (AtomicNode* node = queue.Dequeue())
    {
        EndOfFrameCallback* callback = static_cast<EndOfFrameCallback*>(node->data[0]);
        // The node is freed before Run, since the callback may delete itself there. A callback
        // that queues itself again for this same frame keeps the loop going.
        ZELKO_FREE(kMemThread, node);
        callback->Run();
    }
}
}

void RegisterEndOfFrameCallback(EndOfFrameCallback* callback, bool nextFrame)
{
    EndOfFrameQueues& queues = GetQueues();
    AtomicNode* node = static_cast<AtomicNode*>(ZELKO_MALLOC(kMemThread, sizeof(AtomicNode)));
    node->next = nullptr;
    node->SetData(0, callback);
    // With side 1, nextFrame gives 1 ^ 1 = 0, the queue that becomes current after the flip.
    const int side = queues.side.load(std::memory_order_acquire) ^ (nextFrame ? 1 : 0);
    queues.queues[side]->Enqueue(node);
}

void RunEndOfFrameCallbacks()
{
    EndOfFrameQueues& queues = GetQueues();
    const int side = queues.side.load(std::memory_order_acquire);
    RunSide(*queues.queues[side]);
    queues.side.store(side ^ 1, std::memory_order_release);
}

void DestroyEndOfFrameCallbacks()
{
    EndOfFrameQueues* queues = s_Queues.load(std::memory_order_acquire);
    if (queues == nullptr)
        return;
    RunEndOfFrameCallbacks();
    // The first run flipped the side, so this one drains the other queue.
    RunEndOfFrameCallbacks();
    MutexLock lock(s_CreateLock);
    s_Queues.store(nullptr, std::memory_order_release);
    DestroyAtomicQueue(queues->queues[0], kMemThread);
    DestroyAtomicQueue(queues->queues[1], kMemThread);
    ZELKO_DELETE(queues, kMemThread);
}

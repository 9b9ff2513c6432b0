#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Threading/AtomicStack.h"

struct GfxGPUFence;
class GpuFencePool;

// One GPU fence record: the device's fence object (null while free), a reference count and the
// number of times the fence was found passed (1 when made). The pending list holds one
// reference from Acquire until a poll finds the fence passed; the record goes back to the free
// list when the last reference is given back. Counts change atomically on any thread.
struct GpuFence
{
    AtomicNode node;
    GfxGPUFence* deviceFence = nullptr;
    std::atomic<int32_t> referenceCount{0};
    std::atomic<uint32_t> completionCount{1};
    GpuFencePool* pool = nullptr;

    // Gives back one reference; the last one releases the device fence and frees the record.
    static void Release(GpuFence* fence);
};

// The pool of fence records command buffers wait on: a free list and two pending lists, all
// lock-free stacks, and which pending list is current. Records are acquired on the thread that
// executes command buffers and polled on the thread that runs the device; the current-list
// selector is read with acquire and switched with release ordering, and a poll takes both lists,
// so a record pushed while a poll runs is polled at the next one and never lost. One per process,
// made with the graphics device and dropped with it.
class GpuFencePool
{
public:
    static constexpr int kInitialRecords = 32;

    GpuFencePool();
    ~GpuFencePool();
    GpuFencePool(const GpuFencePool&) = delete;
    GpuFencePool& operator=(const GpuFencePool&) = delete;

    // A record with the pending list's reference, on the current pending list, holding the
    // device fence (set before the record is published, so a poll on another thread never sees
    // it without one); the caller takes references of its own.
    static GpuFence* Acquire(GpuFencePool* pool, GfxGPUFence* deviceFence = nullptr);
    // Every pending record whose fence has passed (as the real device says; without a device
    // every fence has passed) counts a completion and gives back the list's reference; the
    // others move to the other list, which becomes the current one.
    static void Poll(GpuFencePool* pool);

    int GetCurrentPendingList() const { return m_Current.load(std::memory_order_acquire); }
    // Records on a pending list; main thread, for tests.
    int CountPending(int list) const;
    bool IsPendingOn(const GpuFence* fence, int list) const;
    int CountFree() const;

private:
    friend struct GpuFence;
    GpuFence* NewRecord();
    static int CountList(const AtomicStack& stack, const GpuFence* find, bool& found);

    AtomicStack m_Free;
    AtomicStack m_Pending[2];
    std::atomic<int> m_Current{0};
};

void CreateGpuFencePool();
void DestroyGpuFencePool();
// Null before the device's creation and after its destruction.
GpuFencePool* GetGpuFencePool();

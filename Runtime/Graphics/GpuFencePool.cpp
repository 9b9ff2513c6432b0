/*
 * Recycles reference-counted fence records through lock-free stacks. Acquire moves a record from
 * the free stack, or a new one, to the current pending stack; Poll drops the pending reference of
 * each record whose fence has passed and carries the others to the other stack; the last Release
 * puts the record back on the free stack. Records point to their pool while it lives. The pool's
 * destructor clears that pointer on pending records, and their last Release then deletes them
 * instead of recycling them.
 */
#include "Runtime/Graphics/GpuFencePool.h"
#include "Runtime/GfxDevice/GfxFrameInterface.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
GpuFencePool* s_Pool = nullptr;

// Data slot 0 of a node points back to the record that contains it, as NewRecord sets it. A null
// node from an empty stack becomes a null record, which ends the destructor's loop and makes
// Acquire build a new record.
GpuFence* RecordOf(AtomicNode* node)
{
    return node != nullptr ? static_cast<GpuFence*>(node->data[0]) : nullptr;
}

void FreeRecord(GpuFence* fence)
{
    if (fence->deviceFence != nullptr && IsRealGfxDevicePresent())
        GetRealGfxFrameInterface().ReleaseGPUFence(fence->deviceFence);
    ZELKO_DELETE(fence, kMemGfxDevice);
}
}

GpuFencePool::GpuFencePool()
{
    for (int i = 0; i < kInitialRecords; ++i)
        m_Free.Push(&NewRecord()->node);
}

GpuFencePool::~GpuFencePool()
{
    while (GpuFence* fence = RecordOf(m_Free.Pop()))
        FreeRecord(fence);
    // Records still pending: those only the list holds go with the pool; the others are freed by
    // their last holder's release.
    for (AtomicStack& list : m_Pending)
    {
        AtomicNode* node = list.PopAll();
        while (node != nullptr)
        {
            // The link is read first because Release may delete the record, and the node inside
            // it.
            AtomicNode* next = node->Next();
            GpuFence* fence = RecordOf(node);
            fence->pool = nullptr;
            GpuFence::Release(fence);
            node = next;
        }
    }
}

GpuFence* GpuFencePool::NewRecord()
{
    GpuFence* fence = ZELKO_NEW(GpuFence, kMemGfxDevice)();
    fence->pool = this;
    fence->node.next = nullptr;
    fence->node.SetData(0, fence);
    return fence;
}

GpuFence* GpuFencePool::Acquire(GpuFencePool* pool, GfxGPUFence* deviceFence)
{
    GpuFence* fence = RecordOf(pool->m_Free.Pop());
    if (fence == nullptr)
        fence = pool->NewRecord();
    fence->deviceFence = deviceFence;
    // A free record has a count of 0, so this makes it 1. If a caller adds its own reference the
    // count is 2, then 1 once Poll finds the fence passed, and 0 at the caller's Release.
    fence->referenceCount.fetch_add(1, std::memory_order_acq_rel);
    pool->m_Pending[pool->m_Current.load(std::memory_order_acquire)].Push(&fence->node);
    return fence;
}

void GpuFence::Release(GpuFence* fence)
{
    // fetch_sub returns the value before the subtraction, so 1 means that this call gave back the
    // last reference.
    if (fence->referenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (fence->pool == nullptr)
    {
        FreeRecord(fence);
        return;
    }
    if (fence->deviceFence != nullptr && IsRealGfxDevicePresent())
        GetRealGfxFrameInterface().ReleaseGPUFence(fence->deviceFence);
    fence->deviceFence = nullptr;
    fence->pool->m_Free.Push(&fence->node);
}

void GpuFencePool::Poll(GpuFencePool* pool)
{
    const int current = pool->m_Current.load(std::memory_order_acquire);
    const int destination = 1 - current;
    // Both lists: an acquire that read the selector before the last switch may have pushed onto
    // the list that is now the other one.
    AtomicNode* lists[2] = {pool->m_Pending[current].PopAll(), pool->m_Pending[destination].PopAll()};
    GfxFrameInterface* device = IsRealGfxDevicePresent() ? &GetRealGfxFrameInterface() : nullptr;
    for (AtomicNode* node : lists)
    {
        while (node != nullptr)
        {
            // Pushing a node onto a stack rewrites its link, so the next node is saved before this
            // one is released or moved.
            AtomicNode* next = node->Next();
            GpuFence* fence = RecordOf(node);
            const bool passed = device == nullptr || fence->deviceFence == nullptr || device->HasGPUFencePassed(fence->deviceFence);
            if (passed)
            {
                // Counted while the pending reference still holds the record; after Release it may
                // already be in use for another fence.
                fence->completionCount.fetch_add(1, std::memory_order_acq_rel);
                GpuFence::Release(fence);
            }
            else
                pool->m_Pending[destination].Push(node);
            node = next;
        }
    }
    pool->m_Current.store(destination, std::memory_order_release);
}

int GpuFencePool::CountList(const AtomicStack& stack, const GpuFence* find, bool& found)
{
    // Main thread with no concurrent users: the list is taken, walked and put back as it was.
    AtomicStack& list = const_cast<AtomicStack&>(stack);
    AtomicNode* first = list.PopAll();
    AtomicNode* last = nullptr;
    int count = 0;
    for (AtomicNode* node = first; node != nullptr; node = node->Next())
    {
        found = found || RecordOf(node) == find;
        ++count;
        last = node;
    }
    if (first != nullptr)
        list.PushAll(first, last);
    return count;
}

int GpuFencePool::CountPending(int list) const
{
    bool found = false;
    // The mask turns any number into list 0 or 1.
    return CountList(m_Pending[list & 1], nullptr, found);
}

bool GpuFencePool::IsPendingOn(const GpuFence* fence, int list) const
{
    bool found = false;
    CountList(m_Pending[list & 1], fence, found);
    return found;
}

int GpuFencePool::CountFree() const
{
    bool found = false;
    return CountList(m_Free, nullptr, found);
}

void CreateGpuFencePool()
{
    if (s_Pool == nullptr)
        s_Pool = ZELKO_NEW(GpuFencePool, kMemGfxDevice)();
}

void DestroyGpuFencePool()
{
    if (s_Pool == nullptr)
        return;
    ZELKO_DELETE(s_Pool, kMemGfxDevice);
}

GpuFencePool* GetGpuFencePool()
{
    return s_Pool;
}

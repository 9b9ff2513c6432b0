#include "Runtime/Threading/AtomicQueue.h"
#include <new>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/ProcessorPause.h"

namespace
{
const int kMaxBackoffPauses = 64;
}

AtomicQueue::AtomicQueue(AtomicNode* dummy)
{
    dummy->next = nullptr;
    m_Head.pointer = dummy;
    m_Head.version = 0;
    m_Tail = dummy;
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    last->Link(nullptr);
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
    previous->Link(first);
}

AtomicNode* AtomicQueue::Dequeue()
{
    AtomicDoubleWord head = AtomicLoadDoubleWord(&m_Head);
    int backoff = 1;
    for (;;)
    {
        AtomicNode* dummy = static_cast<AtomicNode*>(head.pointer);
        AtomicNode* front = dummy->Next();
        if (front == nullptr)
        {
            // The pointer half may have been torn from an older head; only a consistent read
            // may report the queue empty.
            AtomicDoubleWord again = AtomicLoadDoubleWord(&m_Head);
            if (again.pointer == head.pointer && again.version == head.version)
                return nullptr;
            head = again;
            continue;
        }
        // The payload is read before the swap: once the head moves, front is another
        // consumer's dummy and may be reused.
        void* payload0 = __atomic_load_n(&front->data[0], __ATOMIC_RELAXED);
        void* payload1 = __atomic_load_n(&front->data[1], __ATOMIC_RELAXED);
        void* payload2 = __atomic_load_n(&front->data[2], __ATOMIC_RELAXED);
        AtomicDoubleWord desired = { front, head.version + 1 };
        if (!AtomicCompareExchangeDoubleWord(&m_Head, head, desired))
        {
            // Another consumer took the front: let it finish with the head's line before this
            // one asks for it again, rather than trade the line among all of them on every
            // node. Idle job workers all race for each node a single producer enqueues.
            for (int i = 0; i < backoff; ++i)
                ProcessorPause();
            if (backoff < kMaxBackoffPauses)
                backoff *= 2;
            continue;
        }
        // Stale consumers may still read this node's words; keep every access atomic.
        __atomic_store_n(&dummy->data[0], payload0, __ATOMIC_RELAXED);
        __atomic_store_n(&dummy->data[1], payload1, __ATOMIC_RELAXED);
        __atomic_store_n(&dummy->data[2], payload2, __ATOMIC_RELAXED);
        dummy->Link(nullptr);
        return dummy;
    }
}

bool AtomicQueue::IsEmpty() const
{
    const AtomicNode* dummy = static_cast<const AtomicNode*>(AtomicLoadPointer(&m_Head));
    return dummy->Next() == nullptr;
}

AtomicQueue* CreateAtomicQueue(MemLabelId label)
{
    void* memory = ZELKO_MALLOC_ALIGNED(label, sizeof(AtomicQueue), 64);
    AtomicNode* dummy = static_cast<AtomicNode*>(ZELKO_MALLOC_ALIGNED(label, sizeof(AtomicNode), 16));
    if (memory == nullptr || dummy == nullptr)
    {
        ZELKO_FREE(label, memory);
        ZELKO_FREE(label, dummy);
        return nullptr;
    }
    dummy->data[0] = dummy->data[1] = dummy->data[2] = nullptr;
    return new (memory) AtomicQueue(dummy);
}

void DestroyAtomicQueue(AtomicQueue* queue, MemLabelId label)
{
    if (queue == nullptr)
        return;
    ZELKO_FREE(label, queue->GetTail());
    queue->~AtomicQueue();
    ZELKO_FREE(label, queue);
}

#pragma once
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Threading/AtomicStack.h"

// Lock-free FIFO of AtomicNodes for any number of producers and consumers, with a dummy node at
// the head. Dequeue hands back the old dummy carrying the front element's three payload words;
// the front node becomes the new dummy. Callers therefore treat a dequeued node as a fresh
// node holding the value. For an instant after an enqueue a node may be linked to the tail but
// not yet reachable from the head; the queue then looks shorter.
class AtomicQueue
{
public:
    explicit AtomicQueue(AtomicNode* dummy);

    void Enqueue(AtomicNode* node);
    // Appends a pre-linked list first..last at once.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    AtomicNode* Dequeue();
    bool IsEmpty() const;

    AtomicNode* GetTail() const { return __atomic_load_n(&m_Tail, __ATOMIC_ACQUIRE); }

private:
    AtomicDoubleWord m_Head;
    alignas(64) AtomicNode* m_Tail;
};

// The queue in a 64-byte aligned block with its dummy node, both with the given label.
AtomicQueue* CreateAtomicQueue(MemLabelId label);
// Frees the node the tail points to (the dummy when empty) and the queue block.
void DestroyAtomicQueue(AtomicQueue* queue, MemLabelId label);

#pragma once
#include "Runtime/Threading/AtomicDoubleWord.h"

// An intrusive link owned by its user: the successor and three payload words. Nodes handed to
// the lock-free containers must stay allocated while any container may still read them.
struct AtomicNode
{
    AtomicNode* next;
    void* data[3];

    AtomicNode* Next() const { return __atomic_load_n(&next, __ATOMIC_ACQUIRE); }
    void Link(AtomicNode* successor) { __atomic_store_n(&next, successor, __ATOMIC_RELEASE); }
};

// Lock-free LIFO of AtomicNodes for any number of pushers and poppers. The top and a version
// change together, so a node popped and pushed back between a pop's read and its swap makes
// that pop retry. The stack never owns its nodes.
class AtomicStack
{
public:
    AtomicStack();

    void Push(AtomicNode* node);
    // Pushes a pre-linked list first..last at once.
    void PushAll(AtomicNode* first, AtomicNode* last);
    AtomicNode* Pop();
    // Takes the whole list at once, top first.
    AtomicNode* PopAll();
    bool IsEmpty() const { return AtomicLoadPointer(&m_Top) == nullptr; }

private:
    AtomicDoubleWord m_Top;
};

// The stack alone in a 64-byte aligned block (label Thread), so it shares no cache line.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);

/*
 * Each change to the stack takes the top pointer and version as one double word, builds the
 * successor pair and tries to swap it in. The loops never reload top themselves, so they rely on a
 * failed swap refreshing it.
 */
#include "Runtime/Threading/AtomicStack.h"
#include <new>
#include "Runtime/Memory/MemoryManager.h"

AtomicStack::AtomicStack()
{
    m_Top.pointer = nullptr;
    m_Top.version = 0;
}

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    AtomicDoubleWord top = AtomicLoadDoubleWord(&m_Top);
    for (;;)
    {
        // Linked again on each attempt because the top may have moved, and before the swap, so
        // that a popper finds the chain complete.
        last->Link(static_cast<AtomicNode*>(top.pointer));
        AtomicDoubleWord desired = { first, top.version + 1 };
        if (AtomicCompareExchangeDoubleWord(&m_Top, top, desired))
            return;
    }
}

AtomicNode* AtomicStack::Pop()
{
    AtomicDoubleWord top = AtomicLoadDoubleWord(&m_Top);
    for (;;)
    {
        AtomicNode* node = static_cast<AtomicNode*>(top.pointer);
        if (node == nullptr)
            return nullptr;
        // Another thread may have popped this node already, making its successor stale; the raised
        // version then fails the swap.
        AtomicDoubleWord desired = { node->Next(), top.version + 1 };
        if (AtomicCompareExchangeDoubleWord(&m_Top, top, desired))
            return node;
    }
}

AtomicNode* AtomicStack::PopAll()
{
    AtomicDoubleWord top = AtomicLoadDoubleWord(&m_Top);
    for (;;)
    {
        if (top.pointer == nullptr)
            return nullptr;
        AtomicDoubleWord desired = { nullptr, top.version + 1 };
        if (AtomicCompareExchangeDoubleWord(&m_Top, top, desired))
            return static_cast<AtomicNode*>(top.pointer);
    }
}

AtomicStack* CreateAtomicStack()
{
    void* memory = ZELKO_MALLOC_ALIGNED(kMemThread, sizeof(AtomicStack) < 64 ? 64 : sizeof(AtomicStack), 64);
    if (memory == nullptr)
        return nullptr;
    return new (memory) AtomicStack();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    ZELKO_FREE(kMemThread, stack);
}

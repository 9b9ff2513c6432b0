#include "Runtime/Memory/LiveBlockBitmap.h"
#include <cstdlib>

LiveBlockBitmap::~LiveBlockBitmap()
{
    for (std::atomic<Upper*>& rootSlot : m_Root)
    {
        Upper* upper = rootSlot.load(std::memory_order_acquire);
        if (upper == nullptr)
            continue;
        for (std::atomic<Lower*>& upperSlot : upper->children)
        {
            Lower* lower = upperSlot.load(std::memory_order_acquire);
            if (lower == nullptr)
                continue;
            for (std::atomic<Leaf*>& lowerSlot : lower->children)
                std::free(lowerSlot.load(std::memory_order_acquire));
            std::free(lower);
        }
        std::free(upper);
    }
}

template<class Node>
Node* LiveBlockBitmap::MakeChild(std::atomic<Node*>& slot)
{
    // The system heap hands out zeroed memory for calloc; an all-zero node is empty (null
    // children, clear bits), which atomics of pointers and integers represent as zero bytes.
    Node* fresh = static_cast<Node*>(std::calloc(1, sizeof(Node)));
    if (fresh == nullptr)
        return nullptr;
    Node* expected = nullptr;
    if (slot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
    {
        m_Overhead.fetch_add(sizeof(Node), std::memory_order_relaxed);
        return fresh;
    }
    std::free(fresh);
    return expected;
}

bool LiveBlockBitmap::RecordOverflow(uintptr_t address)
{
    AllocatorSpinLock::Scope lock(m_OverflowLock);
    return m_Overflow.Insert(reinterpret_cast<const void*>(address));
}

bool LiveBlockBitmap::ForgetOverflow(uintptr_t address)
{
    AllocatorSpinLock::Scope lock(m_OverflowLock);
    return m_Overflow.Remove(reinterpret_cast<const void*>(address));
}

bool LiveBlockBitmap::ContainsOverflow(uintptr_t address) const
{
    AllocatorSpinLock::Scope lock(m_OverflowLock);
    return m_Overflow.Contains(reinterpret_cast<const void*>(address));
}

template LiveBlockBitmap::Upper* LiveBlockBitmap::MakeChild<LiveBlockBitmap::Upper>(std::atomic<Upper*>&);
template LiveBlockBitmap::Lower* LiveBlockBitmap::MakeChild<LiveBlockBitmap::Lower>(std::atomic<Lower*>&);
template LiveBlockBitmap::Leaf* LiveBlockBitmap::MakeChild<LiveBlockBitmap::Leaf>(std::atomic<Leaf*>&);

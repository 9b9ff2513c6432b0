#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Memory/AllocatorLock.h"
#include "Runtime/Memory/PointerSet.h"

// The exact set of an allocator's live user pointers (16-byte aligned), as one bit per 16-byte
// unit of the address space in a radix tree: a 16 KB root over address bits 37-47, nodes of
// 2,048 entries over bits 26-36 and of 1,024 over bits 16-25, and leaves of 4,096 bits over
// bits 4-15 (a leaf covers 64 KB). A membership test is four dependent reads and never touches
// the memory it is asked about, so freed and foreign pointers are answered safely.
// Addresses at or above 2^48 (tagged or 57-bit ones) go to a small locked set instead.
// Invariant: a bit is set exactly while its block is recorded. Nodes are made on first use and
// kept until destruction (one leaf of 512 bytes per 64 KB span the heap has ever used).
// Threading: any thread, lock-free; a bit is set before the block is handed out and cleared
// before its memory goes back to the system, so no other thread can see a reused address as
// still recorded.
class LiveBlockBitmap
{
public:
    LiveBlockBitmap() = default;
    ~LiveBlockBitmap();
    LiveBlockBitmap(const LiveBlockBitmap&) = delete;
    LiveBlockBitmap& operator=(const LiveBlockBitmap&) = delete;

    // False when memory for a node could not be had (nothing is recorded then).
    bool Record(const void* p)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(p);
        if (address >= kAddressLimit)
            return RecordOverflow(address);
        Leaf* leaf = FindLeaf(address, true);
        if (leaf == nullptr)
            return false;
        leaf->words[WordIndex(address)].fetch_or(BitOf(address), std::memory_order_acq_rel);
        return true;
    }

    // Clears p's bit; false when p was not recorded (nothing changes then).
    bool Forget(const void* p)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(p);
        if ((address & 15) != 0 || address == 0)
            return false;
        if (address >= kAddressLimit)
            return ForgetOverflow(address);
        Leaf* leaf = FindLeaf(address, false);
        if (leaf == nullptr)
            return false;
        const uint64_t bit = BitOf(address);
        return (leaf->words[WordIndex(address)].fetch_and(~bit, std::memory_order_acq_rel) & bit) != 0;
    }

    bool Contains(const void* p) const
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(p);
        if ((address & 15) != 0 || address == 0)
            return false;
        if (address >= kAddressLimit)
            return ContainsOverflow(address);
        const Leaf* leaf = const_cast<LiveBlockBitmap*>(this)->FindLeaf(address, false);
        return leaf != nullptr && (leaf->words[WordIndex(address)].load(std::memory_order_acquire) & BitOf(address)) != 0;
    }

    // Bytes of the nodes made so far.
    size_t GetOverhead() const { return m_Overhead.load(std::memory_order_relaxed); }

private:
    static constexpr uintptr_t kAddressLimit = uintptr_t(1) << 48;
    static constexpr int kRootEntries = 2048;
    static constexpr int kUpperEntries = 2048;
    static constexpr int kLowerEntries = 1024;
    static constexpr int kLeafWords = 64;

    struct Leaf { std::atomic<uint64_t> words[kLeafWords]; };
    struct Lower { std::atomic<Leaf*> children[kLowerEntries]; };
    struct Upper { std::atomic<Lower*> children[kUpperEntries]; };

    static unsigned WordIndex(uintptr_t address) { return unsigned(address >> 10) & (kLeafWords - 1); }
    static uint64_t BitOf(uintptr_t address) { return uint64_t(1) << ((address >> 4) & 63); }

    Leaf* FindLeaf(uintptr_t address, bool create)
    {
        Upper* upper = Child(m_Root[(address >> 37) & (kRootEntries - 1)], create);
        if (upper == nullptr)
            return nullptr;
        Lower* lower = Child(upper->children[(address >> 26) & (kUpperEntries - 1)], create);
        if (lower == nullptr)
            return nullptr;
        return Child(lower->children[(address >> 16) & (kLowerEntries - 1)], create);
    }

    template<class Node>
    Node* Child(std::atomic<Node*>& slot, bool create)
    {
        Node* node = slot.load(std::memory_order_acquire);
        if (node != nullptr || !create)
            return node;
        return MakeChild(slot);
    }
    // Publishes a zeroed node in an empty slot; when another thread got there first, its node
    // is used and ours goes back.
    template<class Node> Node* MakeChild(std::atomic<Node*>& slot);

    bool RecordOverflow(uintptr_t address);
    bool ForgetOverflow(uintptr_t address);
    bool ContainsOverflow(uintptr_t address) const;

    std::atomic<Upper*> m_Root[kRootEntries] = {};
    std::atomic<size_t> m_Overhead{0};
    mutable AllocatorSpinLock m_OverflowLock;
    PointerSet m_Overflow;
};

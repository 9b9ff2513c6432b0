#pragma once
#include <cstddef>
#include <cstdint>

// Records user pointers as one bit per 16-byte unit in a radix tree per 4 GB region (levels over
// address bits 25-31, 18-24, 13-17, then a leaf of 16 words over bits 4-12), so a membership
// test costs four dependent reads and no search. The path to the leaf used last is kept, so
// runs of operations on one 8 KB leaf skip the walk.
// Invariant: a leaf's count is the number of its set bits, an inner node's count the number of
// its children, and a node exists only while that count is above 0 (so exactly while some
// block is recorded beneath it); a record or release changes one count unless it makes or
// frees a node. The kept path names only live nodes. The region table starts inline
// and grows on demand, so widely scattered heaps (a sanitizer's shadow-mapped heap uses dozens
// of 4 GB windows) stay tracked.
// Threading: none of its own; the owner locks.
class AllocationPageTable
{
public:
    static constexpr int kRegionCount = 5;
    static constexpr int kInlineRegions = 32;

    AllocationPageTable();
    ~AllocationPageTable();
    AllocationPageTable(const AllocationPageTable&) = delete;
    AllocationPageTable& operator=(const AllocationPageTable&) = delete;

    // False when a node could not be made (nothing is recorded then).
    bool Record(const void* p)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(p);
        if (!Locate(address, true))
            return false;
        m_Cached.leaf->bits[LeafWord(address)] |= LeafMask(address);
        ++m_Cached.leaf->count;
        return true;
    }

    // Clears p's bit in the same walk that tests it; false (and nothing changed) when p is not
    // recorded.
    bool Forget(const void* p)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(p);
        if ((address & 15) != 0 || !Locate(address, false))
            return false;
        uint32_t& word = m_Cached.leaf->bits[LeafWord(address)];
        const uint32_t mask = LeafMask(address);
        if ((word & mask) == 0)
            return false;
        word &= ~mask;
        if (--m_Cached.leaf->count == 0)
            FreeEmptyPath(address);
        return true;
    }

    bool IsRecorded(const void* p)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(p);
        if (p == nullptr || (address & 15) != 0)
            return false;
        if (!Locate(address, false))
            return false;
        return (m_Cached.leaf->bits[LeafWord(address)] & LeafMask(address)) != 0;
    }

    // Bytes of the nodes that exist.
    size_t GetOverhead() const { return m_Overhead; }
    // True once, after a lookup first used a region entry past the fifth; the owner posts the
    // message outside its lock, since posting may allocate.
    bool TakeRegionWarning()
    {
        const bool pending = m_RegionWarningPending;
        m_RegionWarningPending = false;
        return pending;
    }

private:
    struct LeafNode { uint32_t bits[16]; int32_t count; };
    struct Level3Node { LeafNode* children[32]; int64_t count; };
    struct Level2Node { Level3Node* children[128]; int64_t count; };
    struct RootNode { Level2Node* children[128]; int64_t count; };
    struct Region { uint32_t highWord; bool assigned; RootNode* root; };

    // The most recently used leaf and the nodes above it. While leaf is not null it and its
    // parents are live; while l3 is not null the level-3 node of key's 256 KB span and its
    // parents are live.
    struct Path
    {
        uintptr_t key;
        LeafNode* leaf;
        Level3Node* l3;
        Level2Node* l2;
        RootNode* root;
        Region* region;
    };

    static unsigned LeafWord(uintptr_t address) { return (address >> 9) & 15; }
    static uint32_t LeafMask(uintptr_t address) { return 1u << ((address >> 4) & 31); }
    // Points the kept path at address's leaf: the kept leaf itself, else a leaf under the kept
    // level-3 node (blocks of one 256 KB span), else a full walk.
    bool Locate(uintptr_t address, bool create)
    {
        const uintptr_t key = address >> 13;
        if (m_Cached.key == key && m_Cached.leaf != nullptr)
            return true;
        if ((m_Cached.key >> 5) == (key >> 5) && m_Cached.l3 != nullptr)
        {
            if (LeafNode* leaf = m_Cached.l3->children[key & 31])
            {
                m_Cached.key = key;
                m_Cached.leaf = leaf;
                return true;
            }
        }
        return FindPath(address, create);
    }

    Region* FindRegion(uintptr_t address);
    // Doubles the region table; false when the memory for it cannot be had.
    bool GrowRegions();
    // Walks to the leaf of address (creating nodes when create is set) and keeps the path;
    // false when a node is missing (the kept path is then unchanged).
    bool FindPath(uintptr_t address, bool create);
    // Frees the nodes a failed walk made above the missing one (they have no block beneath
    // them); false.
    bool FailPath(Region* region, Level2Node* l2, Level3Node* l3, uint32_t low);
    // Frees the kept path's emptied leaf and every parent it leaves empty.
    void FreeEmptyPath(uintptr_t address);
    template<class Node> Node* NewNode();
    template<class Node> void FreeNode(Node* node);

    Path m_Cached = {0, nullptr, nullptr, nullptr, nullptr, nullptr};
    size_t m_Overhead = 0;
    int m_RegionsInUse = 0;
    int m_LastRegion = 0;
    bool m_RegionWarningPosted = false;
    bool m_RegionWarningPending = false;
    int m_RegionCapacity = kInlineRegions;
    Region* m_Regions = m_InlineRegions;
    Region m_InlineRegions[kInlineRegions];
};

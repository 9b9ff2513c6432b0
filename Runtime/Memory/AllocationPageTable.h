#pragma once
#include <cstddef>
#include <cstdint>

// Records user pointers as one bit per 16-byte unit in a radix tree per 4 GB region (levels over
// address bits 25-31, 18-24, 13-17, then a leaf of 16 words over bits 4-12), so a membership
// test costs four dependent reads and no search.
// Invariant: a node's count is the number of set bits beneath it and a node exists only while
// that count is above 0. Threading: none of its own; the owner locks.
class AllocationPageTable
{
public:
    static constexpr int kRegionCount = 5;
    static constexpr int kMaxExtraRegions = 27;

    AllocationPageTable();
    ~AllocationPageTable();
    AllocationPageTable(const AllocationPageTable&) = delete;
    AllocationPageTable& operator=(const AllocationPageTable&) = delete;

    // False when a node could not be made (nothing is recorded then).
    bool Record(const void* p);
    void Forget(const void* p);
    bool IsRecorded(const void* p);
    // Bytes of the nodes that exist.
    size_t GetOverhead() const { return m_Overhead; }

private:
    struct LeafNode { uint32_t bits[16]; int32_t count; };
    struct Level3Node { LeafNode* children[32]; int64_t count; };
    struct Level2Node { Level3Node* children[128]; int64_t count; };
    struct RootNode { Level2Node* children[128]; int64_t count; };
    struct Region { uint32_t highWord; bool assigned; RootNode* root; };

    // The nodes above the most recently used leaf; valid while leaf is not null.
    struct Path
    {
        uintptr_t key;
        RootNode* root;
        Level2Node* l2;
        Level3Node* l3;
        LeafNode* leaf;
    };

    Region* FindRegion(uintptr_t address);
    // Walks to the leaf of address (creating nodes when create is set); false when it is missing.
    bool FindPath(uintptr_t address, bool create, Path* path, Region** region);
    template<class Node> Node* NewNode();
    template<class Node> void FreeNode(Node* node);

    Region m_Regions[kRegionCount + kMaxExtraRegions];
    int m_RegionsInUse = 0;
    int m_LastRegion = 0;
    bool m_RegionWarningPosted = false;
    size_t m_Overhead = 0;
    Path m_Cached = {0, nullptr, nullptr, nullptr, nullptr};
};

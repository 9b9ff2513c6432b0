/*
 * Maps addresses to leaf nodes through a tree that grows and shrinks with use. The upper 32
 * address bits select a region, and the lower 32 walk three levels down to a leaf covering 8 KB.
 * Each inner node counts its children, so removing the last one frees the node and may empty its
 * parent in turn. FindPath records the path it reached in m_Cached, and FreeEmptyPath works from
 * that record. Region entries start in an inline array and move to a heap array, doubled each time
 * they run out.
 */
#include "Runtime/Memory/AllocationPageTable.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include <cstring>

namespace
{
// The three indices take 7, 7 and 5 bits, and the 13 bits below are the offset within a leaf's
// range. Low word 0x12345678 gives root index 9, level 2 index 13 and level 3 index 2.
inline unsigned RootIndex(uint32_t low) { return (low >> 25) & 127; }
inline unsigned Level2Index(uint32_t low) { return (low >> 18) & 127; }
inline unsigned Level3Index(uint32_t low) { return (low >> 13) & 31; }
}

AllocationPageTable::AllocationPageTable()
{
    // Zeroed entries are unassigned and have no root, the state FindRegion looks for when it needs
    // a free one.
    std::memset(m_InlineRegions, 0, sizeof(m_InlineRegions));
}

AllocationPageTable::~AllocationPageTable()
{
    for (int i = 0; i < m_RegionCapacity; ++i)
    {
        Region& region = m_Regions[i];
        if (region.root == nullptr)
            continue;
        // Frees from the leaves upward, because each node holds the only tree links to those
        // beneath it.
        for (Level2Node* l2 : region.root->children)
        {
            if (l2 == nullptr)
                continue;
            for (Level3Node* l3 : l2->children)
            {
                if (l3 == nullptr)
                    continue;
                for (LeafNode* leaf : l3->children)
                    LowLevelAllocator::Free(leaf);
                LowLevelAllocator::Free(l3);
            }
            LowLevelAllocator::Free(l2);
        }
        LowLevelAllocator::Free(region.root);
        region.root = nullptr;
    }
    if (m_Regions != m_InlineRegions)
        LowLevelAllocator::Free(m_Regions);
}

bool AllocationPageTable::GrowRegions()
{
    const int capacity = m_RegionCapacity * 2;
    Region* regions = static_cast<Region*>(LowLevelAllocator::Malloc(sizeof(Region) * capacity));
    if (regions == nullptr)
        return false;
    // The whole new array is cleared before the old entries are copied in, so the added half reads
    // as free.
    std::memset(regions, 0, sizeof(Region) * capacity);
    std::memcpy(regions, m_Regions, sizeof(Region) * m_RegionCapacity);
    // The cached path points into the old array, so it is moved to the same index in the new one
    // while m_Regions still gives the old base.
    if (m_Cached.region != nullptr)
        m_Cached.region = regions + (m_Cached.region - m_Regions);
    if (m_Regions != m_InlineRegions)
        LowLevelAllocator::Free(m_Regions);
    m_Overhead += sizeof(Region) * (capacity - m_RegionCapacity);
    m_Regions = regions;
    m_RegionCapacity = capacity;
    return true;
}

template<class Node>
Node* AllocationPageTable::NewNode()
{
    const size_t count = 1, size = sizeof(Node);
    if (count > SIZE_MAX / size)
    {
        DebugStringToFile("Overflow in memory allocator.", "", 0, kError | kFatal);
        return nullptr;
    }
    Node* node = static_cast<Node*>(LowLevelAllocator::Malloc(count * size));
    if (node == nullptr)
        return nullptr;
    // Zero filling supplies the null children and zero count that FindPath and the freeing code
    // depend on.
    std::memset(node, 0, sizeof(Node));
    m_Overhead += sizeof(Node);
    return node;
}

template<class Node>
void AllocationPageTable::FreeNode(Node* node)
{
    m_Overhead -= sizeof(Node);
    LowLevelAllocator::Free(node);
}

AllocationPageTable::Region* AllocationPageTable::FindRegion(uintptr_t address)
{
    const uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    Region& last = m_Regions[m_LastRegion];
    // Tests assigned as well, because a zeroed entry's highWord of 0 would otherwise match
    // addresses below 4 GB.
    if (last.assigned && last.highWord == high)
        return &last;
    for (int i = 0; i < m_RegionsInUse; ++i)
    {
        Region& region = m_Regions[i];
        if (region.assigned && region.highWord == high)
        {
            m_LastRegion = i;
            return &region;
        }
    }
    // Takes the first entry without a root, which may be one whose tree was emptied earlier; it is
    // then given the new high word. When every entry has a root, growing makes entry i valid and
    // free.
    for (int i = 0;; ++i)
    {
        if (i == m_RegionCapacity && !GrowRegions())
            return nullptr;
        Region& region = m_Regions[i];
        if (region.root != nullptr)
            continue;
        if (i >= kRegionCount && !m_RegionWarningPosted)
        {
            // Tracking goes on in the extra entries, so such blocks stay usable and releasable.
            m_RegionWarningPosted = true;
            m_RegionWarningPending = true;
        }
        region.highWord = high;
        region.assigned = true;
        // A high-water mark that bounds the search above; it does not go down when a region
        // empties.
        if (i >= m_RegionsInUse)
            m_RegionsInUse = i + 1;
        m_LastRegion = i;
        return &region;
    }
    return nullptr;
}

// On success m_Cached describes the path to this address; on failure it must not be taken for one.
bool AllocationPageTable::FindPath(uintptr_t address, bool create)
{
    const uint32_t low = static_cast<uint32_t>(address);
    Region* region = FindRegion(address);
    if (region == nullptr)
        return false;
    // A node made here is counted in its parent at once; should a deeper node then fail, the
    // emptied nodes above it go again, so no node is left without a recorded block beneath it.
    if (region->root == nullptr && (!create || (region->root = NewNode<RootNode>()) == nullptr))
        return false;
    RootNode* root = region->root;
    // A reference to the parent's slot, so assigning the new node also links it into the tree.
    Level2Node*& l2 = root->children[RootIndex(low)];
    if (l2 == nullptr)
    {
        // A plain lookup also leaves through FailPath, which frees nothing then, as existing nodes
        // have nonzero counts.
        if (!create || (l2 = NewNode<Level2Node>()) == nullptr)
            return FailPath(region, nullptr, nullptr, low);
        ++root->count;
    }
    Level3Node*& l3 = l2->children[Level2Index(low)];
    if (l3 == nullptr)
    {
        if (!create || (l3 = NewNode<Level3Node>()) == nullptr)
            return FailPath(region, l2, nullptr, low);
        ++l2->count;
    }
    LeafNode*& leaf = l3->children[Level3Index(low)];
    if (leaf == nullptr)
    {
        if (!create || (leaf = NewNode<LeafNode>()) == nullptr)
            return FailPath(region, l2, l3, low);
        ++l3->count;
    }
    m_Cached = Path{address >> 13, leaf, l3, l2, root, region};
    return true;
}

// Unwinds from the deepest level up, since freeing a node lowers its parent's count and may empty
// that too. Null marks a level that was not reached; region->root must exist.
bool AllocationPageTable::FailPath(Region* region, Level2Node* l2, Level3Node* l3, uint32_t low)
{
    if (l3 != nullptr && l3->count == 0)
    {
        if (m_Cached.l3 == l3)
            m_Cached.l3 = nullptr;
        FreeNode(l3);
        l2->children[Level2Index(low)] = nullptr;
        --l2->count;
    }
    if (l2 != nullptr && l2->count == 0)
    {
        FreeNode(l2);
        region->root->children[RootIndex(low)] = nullptr;
        --region->root->count;
    }
    if (region->root->count == 0)
    {
        FreeNode(region->root);
        region->root = nullptr;
    }
    return false;
}

// Call with m_Cached holding the path of this same address and a leaf with nothing left in it.
// Climbs until a node still has other children.
void AllocationPageTable::FreeEmptyPath(uintptr_t address)
{
    const uint32_t low = static_cast<uint32_t>(address);
    // Copied first, because the cached pointers are cleared along the way while the path is still
    // needed.
    const Path path = m_Cached;
    m_Cached.leaf = nullptr;
    FreeNode(path.leaf);
    path.l3->children[Level3Index(low)] = nullptr;
    if (--path.l3->count != 0)
        return;
    // Cleared only when the node goes; a level 3 node with other leaves stays cached.
    m_Cached.l3 = nullptr;
    FreeNode(path.l3);
    path.l2->children[Level2Index(low)] = nullptr;
    if (--path.l2->count != 0)
        return;
    FreeNode(path.l2);
    path.root->children[RootIndex(low)] = nullptr;
    if (--path.root->count != 0)
        return;
    FreeNode(path.root);
    // The entry stays assigned to its high word, so that address range finds it again unless
    // another range claims it first.
    path.region->root = nullptr;
}

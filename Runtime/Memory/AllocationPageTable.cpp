#include "Runtime/Memory/AllocationPageTable.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include <cstring>

namespace
{
inline unsigned RootIndex(uint32_t low) { return (low >> 25) & 127; }
inline unsigned Level2Index(uint32_t low) { return (low >> 18) & 127; }
inline unsigned Level3Index(uint32_t low) { return (low >> 13) & 31; }
}

AllocationPageTable::AllocationPageTable()
{
    std::memset(m_InlineRegions, 0, sizeof(m_InlineRegions));
}

AllocationPageTable::~AllocationPageTable()
{
    for (int i = 0; i < m_RegionCapacity; ++i)
    {
        Region& region = m_Regions[i];
        if (region.root == nullptr)
            continue;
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
    std::memset(regions, 0, sizeof(Region) * capacity);
    std::memcpy(regions, m_Regions, sizeof(Region) * m_RegionCapacity);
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
        DebugStringToFile("Overflow in memory allocator.", "", 0, 0x11);
        return nullptr;
    }
    Node* node = static_cast<Node*>(LowLevelAllocator::Malloc(count * size));
    if (node == nullptr)
        return nullptr;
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
            DebugStringToFile("Using memoryadresses from more that 16GB of memory", __FILE__, __LINE__, 0x1);
        }
        region.highWord = high;
        region.assigned = true;
        if (i >= m_RegionsInUse)
            m_RegionsInUse = i + 1;
        m_LastRegion = i;
        return &region;
    }
    return nullptr;
}

bool AllocationPageTable::FindPath(uintptr_t address, bool create)
{
    const uint32_t low = static_cast<uint32_t>(address);
    Region* region = FindRegion(address);
    if (region == nullptr)
        return false;
    if (region->root == nullptr && (!create || (region->root = NewNode<RootNode>()) == nullptr))
        return false;
    RootNode* root = region->root;
    Level2Node*& l2 = root->children[RootIndex(low)];
    if (l2 == nullptr && (!create || (l2 = NewNode<Level2Node>()) == nullptr))
        return false;
    Level3Node*& l3 = l2->children[Level2Index(low)];
    if (l3 == nullptr && (!create || (l3 = NewNode<Level3Node>()) == nullptr))
        return false;
    LeafNode*& leaf = l3->children[Level3Index(low)];
    if (leaf == nullptr && (!create || (leaf = NewNode<LeafNode>()) == nullptr))
        return false;
    m_Cached = Path{address >> 13, leaf, l3, l2, root, region};
    return true;
}

void AllocationPageTable::FreeEmptyPath(uintptr_t address)
{
    const uint32_t low = static_cast<uint32_t>(address);
    const Path path = m_Cached;
    m_Cached.leaf = nullptr;
    FreeNode(path.leaf);
    path.l3->children[Level3Index(low)] = nullptr;
    if (--path.l3->count == 0)
    {
        m_Cached.l3 = nullptr;
        FreeNode(path.l3);
        path.l2->children[Level2Index(low)] = nullptr;
    }
    if (--path.l2->count == 0)
    {
        FreeNode(path.l2);
        path.root->children[RootIndex(low)] = nullptr;
    }
    if (--path.root->count == 0)
    {
        FreeNode(path.root);
        path.region->root = nullptr;
    }
}

#include "Runtime/Memory/AllocationPageTable.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include <cstring>

namespace
{
inline unsigned RootIndex(uint32_t low) { return (low >> 25) & 127; }
inline unsigned Level2Index(uint32_t low) { return (low >> 18) & 127; }
inline unsigned Level3Index(uint32_t low) { return (low >> 13) & 31; }
inline unsigned LeafWord(uint32_t low) { return (low >> 9) & 15; }
inline unsigned LeafBit(uint32_t low) { return (low >> 4) & 31; }
}

AllocationPageTable::AllocationPageTable()
{
    std::memset(m_Regions, 0, sizeof(m_Regions));
}

AllocationPageTable::~AllocationPageTable()
{
    for (Region& region : m_Regions)
    {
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
    for (int i = 0; i < kRegionCount + kMaxExtraRegions; ++i)
    {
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

bool AllocationPageTable::FindPath(uintptr_t address, bool create, Path* path, Region** regionOut)
{
    const uintptr_t key = address >> 13;
    if (m_Cached.leaf != nullptr && m_Cached.key == key)
    {
        *path = m_Cached;
        *regionOut = nullptr;
        return true;
    }
    const uint32_t low = static_cast<uint32_t>(address);
    Region* region = FindRegion(address);
    *regionOut = region;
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
    *path = Path{key, root, l2, l3, leaf};
    m_Cached = *path;
    return true;
}

bool AllocationPageTable::Record(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    const uint32_t low = static_cast<uint32_t>(address);
    Path path;
    Region* region;
    if (!FindPath(address, true, &path, &region))
        return false;
    path.leaf->bits[LeafWord(low)] |= 1u << LeafBit(low);
    ++path.leaf->count;
    ++path.l3->count;
    ++path.l2->count;
    ++path.root->count;
    return true;
}

void AllocationPageTable::Forget(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    const uint32_t low = static_cast<uint32_t>(address);
    Path path;
    Region* region;
    if (!FindPath(address, false, &path, &region))
        return;
    path.leaf->bits[LeafWord(low)] &= ~(1u << LeafBit(low));
    if (--path.leaf->count != 0)
    {
        --path.l3->count;
        --path.l2->count;
        --path.root->count;
        return;
    }
    m_Cached.leaf = nullptr;
    if (region == nullptr)
        region = FindRegion(address);
    FreeNode(path.leaf);
    path.l3->children[Level3Index(low)] = nullptr;
    if (--path.l3->count == 0)
    {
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
        region->root = nullptr;
    }
}

bool AllocationPageTable::IsRecorded(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (p == nullptr || (address & 15) != 0)
        return false;
    const uint32_t low = static_cast<uint32_t>(address);
    Path path;
    Region* region;
    return FindPath(address, false, &path, &region) && (path.leaf->bits[LeafWord(low)] & (1u << LeafBit(low))) != 0;
}

#include "Runtime/Memory/ZelkoDefaultAllocator.h"
#include "Runtime/Memory/AllocationHeader.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include <cstring>

namespace
{
// A header word plus its worst padding (alignment 16 on a system block aligned to 8).
constexpr size_t kBlockOverhead = 23;

inline unsigned RootIndex(uint32_t low) { return (low >> 25) & 127; }
inline unsigned Level2Index(uint32_t low) { return (low >> 18) & 127; }
inline unsigned Level3Index(uint32_t low) { return (low >> 13) & 31; }
inline unsigned LeafWord(uint32_t low) { return (low >> 9) & 15; }
inline unsigned LeafBit(uint32_t low) { return (low >> 4) & 31; }
}

template<class LLAlloc>
ZelkoDefaultAllocator<LLAlloc>::ZelkoDefaultAllocator(const char* name)
    : BaseAllocator(name)
{
    std::memset(m_Regions, 0, sizeof(m_Regions));
}

template<class LLAlloc>
ZelkoDefaultAllocator<LLAlloc>::~ZelkoDefaultAllocator()
{
    // Blocks still live stay valid system blocks; only the bookkeeping goes.
    MutexLock lock(m_Mutex);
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
                    LLAlloc::Free(leaf);
                LLAlloc::Free(l3);
            }
            LLAlloc::Free(l2);
        }
        LLAlloc::Free(region.root);
        region.root = nullptr;
    }
}

template<class LLAlloc>
template<class Node>
Node* ZelkoDefaultAllocator<LLAlloc>::NewNode()
{
    const size_t count = 1, size = sizeof(Node);
    if (size != 0 && count > SIZE_MAX / size)
    {
        DebugStringToFile("Overflow in memory allocator.", "", 0, 0x11);
        return nullptr;
    }
    Node* node = static_cast<Node*>(LLAlloc::Malloc(count * size));
    if (node == nullptr)
        return nullptr;
    std::memset(node, 0, sizeof(Node));
    m_BookKeepingMemoryUsage += sizeof(Node);
    return node;
}

template<class LLAlloc>
template<class Node>
void ZelkoDefaultAllocator<LLAlloc>::FreeNode(Node* node)
{
    m_BookKeepingMemoryUsage -= sizeof(Node);
    LLAlloc::Free(node);
}

template<class LLAlloc>
typename ZelkoDefaultAllocator<LLAlloc>::Region* ZelkoDefaultAllocator<LLAlloc>::FindRegion(uintptr_t address) const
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

template<class LLAlloc>
bool ZelkoDefaultAllocator<LLAlloc>::RecordPointer(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    const uint32_t low = static_cast<uint32_t>(address);
    Region* region = FindRegion(address);
    if (region == nullptr)
        return false;
    if (region->root == nullptr && (region->root = NewNode<RootNode>()) == nullptr)
        return false;
    RootNode* root = region->root;
    Level2Node*& l2 = root->children[RootIndex(low)];
    if (l2 == nullptr && (l2 = NewNode<Level2Node>()) == nullptr)
        return false;
    Level3Node*& l3 = l2->children[Level2Index(low)];
    if (l3 == nullptr && (l3 = NewNode<Level3Node>()) == nullptr)
        return false;
    LeafNode*& leaf = l3->children[Level3Index(low)];
    if (leaf == nullptr && (leaf = NewNode<LeafNode>()) == nullptr)
        return false;
    leaf->bits[LeafWord(low)] |= 1u << LeafBit(low);
    ++leaf->count;
    ++l3->count;
    ++l2->count;
    ++root->count;
    return true;
}

template<class LLAlloc>
void ZelkoDefaultAllocator<LLAlloc>::ForgetPointer(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    const uint32_t low = static_cast<uint32_t>(address);
    Region* region = FindRegion(address);
    if (region == nullptr || region->root == nullptr)
        return;
    RootNode* root = region->root;
    Level2Node* l2 = root->children[RootIndex(low)];
    Level3Node* l3 = l2 ? l2->children[Level2Index(low)] : nullptr;
    LeafNode* leaf = l3 ? l3->children[Level3Index(low)] : nullptr;
    if (leaf == nullptr)
        return;
    leaf->bits[LeafWord(low)] &= ~(1u << LeafBit(low));
    if (--leaf->count == 0)
    {
        FreeNode(leaf);
        l3->children[Level3Index(low)] = nullptr;
    }
    if (--l3->count == 0)
    {
        FreeNode(l3);
        l2->children[Level2Index(low)] = nullptr;
    }
    if (--l2->count == 0)
    {
        FreeNode(l2);
        root->children[RootIndex(low)] = nullptr;
    }
    if (--root->count == 0)
    {
        FreeNode(root);
        region->root = nullptr;
    }
}

template<class LLAlloc>
bool ZelkoDefaultAllocator<LLAlloc>::IsRecorded(const void* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (p == nullptr || (address & 15) != 0)
        return false;
    const uint32_t low = static_cast<uint32_t>(address);
    const Region* region = FindRegion(address);
    if (region == nullptr || region->root == nullptr)
        return false;
    const Level2Node* l2 = region->root->children[RootIndex(low)];
    if (l2 == nullptr)
        return false;
    const Level3Node* l3 = l2->children[Level2Index(low)];
    if (l3 == nullptr)
        return false;
    const LeafNode* leaf = l3->children[Level3Index(low)];
    return leaf != nullptr && (leaf->bits[LeafWord(low)] & (1u << LeafBit(low))) != 0;
}

template<class LLAlloc>
void* ZelkoDefaultAllocator<LLAlloc>::RecordBlock(void* raw, void* user, size_t size)
{
    MutexLock lock(m_Mutex);
    if (!RecordPointer(user))
    {
        LLAlloc::Free(raw);
        return nullptr;
    }
    RegisterAllocationData(size, kBlockOverhead);
    m_TotalReservedMemory += size + kBlockOverhead;
    return user;
}

template<class LLAlloc>
void ZelkoDefaultAllocator<LLAlloc>::ForgetBlock(void* user, size_t size)
{
    MutexLock lock(m_Mutex);
    RegisterDeallocationData(size, kBlockOverhead);
    m_TotalReservedMemory -= size + kBlockOverhead;
    ForgetPointer(user);
}

template<class LLAlloc>
void* ZelkoDefaultAllocator<LLAlloc>::Allocate(size_t size, int align)
{
    void* raw = LLAlloc::Malloc(AllocationHeader::RawSize(size, align));
    if (raw == nullptr)
        return nullptr;
    return RecordBlock(raw, AllocationHeader::Write(raw, size, align), size);
}

template<class LLAlloc>
void ZelkoDefaultAllocator<LLAlloc>::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    const size_t size = AllocationHeader::GetSize(p);
    void* raw = AllocationHeader::GetRaw(p);
    ForgetBlock(p, size);
    LLAlloc::Free(raw);
}

template<class LLAlloc>
bool ZelkoDefaultAllocator<LLAlloc>::TryDeallocate(void* p)
{
    if (p == nullptr)
        return false;
    void* raw;
    {
        MutexLock lock(m_Mutex);
        if (!IsRecorded(p))
            return false;
        const size_t size = AllocationHeader::GetSize(p);
        raw = AllocationHeader::GetRaw(p);
        RegisterDeallocationData(size, kBlockOverhead);
        m_TotalReservedMemory -= size + kBlockOverhead;
        ForgetPointer(p);
    }
    LLAlloc::Free(raw);
    return true;
}

template<class LLAlloc>
void* ZelkoDefaultAllocator<LLAlloc>::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    const size_t oldSize = AllocationHeader::GetSize(p);
    const size_t oldPadding = AllocationHeader::GetPadding(p);
    void* oldRaw = static_cast<char*>(p) - 8 - oldPadding;
    ForgetBlock(p, oldSize);
    void* raw = LLAlloc::Realloc(oldRaw, AllocationHeader::RawSize(size, align));
    if (raw == nullptr)
    {
        // The old block is still valid: it stays recorded so it can be released later.
        RecordBlock(nullptr, p, oldSize);
        return nullptr;
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
    const size_t newPadding = AlignPointerValue(base + 8, align) - 8 - base;
    if (newPadding != oldPadding)
        std::memmove(static_cast<char*>(raw) + 8 + newPadding, static_cast<char*>(raw) + 8 + oldPadding, oldSize < size ? oldSize : size);
    return RecordBlock(raw, AllocationHeader::Write(raw, size, align), size);
}

template<class LLAlloc>
bool ZelkoDefaultAllocator<LLAlloc>::Contains(const void* p) const
{
    MutexLock lock(m_Mutex);
    return IsRecorded(p);
}

template<class LLAlloc>
size_t ZelkoDefaultAllocator<LLAlloc>::GetPtrSize(const void* p) const
{
    return AllocationHeader::GetSize(p);
}

template class ZelkoDefaultAllocator<LowLevelAllocator>;

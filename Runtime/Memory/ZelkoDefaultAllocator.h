#pragma once
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Threading/Mutex.h"

struct LowLevelAllocator;

// General-purpose allocator over the system heap. Each block carries the AllocationHeader
// layout, and every user pointer handed out is recorded as one bit per 16-byte unit in a radix
// page table per 4 GB region, so Contains answers exactly for live user pointers only.
// Invariant: a bit is set exactly for each live user pointer; a node's count is the number of
// set bits beneath it and a node exists only while that count is above 0.
// Threading: any thread; statistics and page table change only under m_Mutex, system calls
// happen outside it.
template<class LLAlloc>
class ZelkoDefaultAllocator : public BaseAllocator
{
public:
    explicit ZelkoDefaultAllocator(const char* name);
    ~ZelkoDefaultAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    static constexpr int kRegionCount = 5;
    static constexpr int kMaxExtraRegions = 64;

private:
    struct LeafNode { uint32_t bits[16]; int32_t count; };
    struct Level3Node { LeafNode* children[32]; int64_t count; };
    struct Level2Node { Level3Node* children[128]; int64_t count; };
    struct RootNode { Level2Node* children[128]; int64_t count; };
    struct Region { uint32_t highWord; bool assigned; RootNode* root; };

    Region* FindRegion(uintptr_t address) const;
    bool RecordPointer(const void* p);
    void ForgetPointer(const void* p);
    bool IsRecorded(const void* p) const;
    // Records a block with its statistics; on failure frees raw (when given) and yields null.
    void* RecordBlock(void* raw, void* user, size_t size);
    void ForgetBlock(void* user, size_t size);
    template<class Node> Node* NewNode();
    template<class Node> void FreeNode(Node* node);

    mutable Region m_Regions[kRegionCount + kMaxExtraRegions];
    mutable int m_RegionsInUse = 0;
    mutable int m_LastRegion = 0;
    mutable bool m_RegionWarningPosted = false;
    mutable Mutex m_Mutex;
};

extern template class ZelkoDefaultAllocator<LowLevelAllocator>;

#pragma once
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/PointerSet.h"
#include "Runtime/Threading/Mutex.h"
#include <atomic>

// Gives every allocation its own fresh mapping, placed so that the block ends just before a
// guard page, and never reuses an address range: overruns and uses after release fault at once.
// Header in front of each block: {size; distance from the mapping start; mapping length minus
// size; tag 0xd09f00d}. Modes: 0 no guard, 1 read-only guard, 2 (default) inaccessible guard.
// Invariant: the set of live blocks holds exactly the user pointers not yet released, and a
// header is read only for pointers in it. Threading: any thread; mappings are placed with an
// atomic addition on the next address, statistics and the live set change under m_Mutex.
class DebugAllocator : public BaseAllocator
{
public:
    explicit DebugAllocator(const char* name);

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    void SetMode(int mode) { m_Mode = mode; }
    int GetMode() const { return m_Mode; }

private:
    void* ReserveMapping(size_t length);

    uint64_t m_PageSize;
    uint64_t m_Granularity;
    int32_t m_Mode = 2;
    mutable Mutex m_Mutex;
    std::atomic<uint64_t> m_NextAddress{0};
    PointerSet m_LiveBlocks;
};

#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Memory/ThreadBlockCache.h"
#include <cstdlib>
#include <cstring>

namespace
{
struct SystemBlockHeader
{
    uint64_t size;
    uint64_t offset;
};

inline SystemBlockHeader* HeaderOf(const void* p) { return reinterpret_cast<SystemBlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) - 16); }
}

inline void* IphoneNewLabelAllocator::Place(void* raw, size_t offset, size_t size)
{
    char* user = static_cast<char*>(raw) + offset;
    SystemBlockHeader* h = HeaderOf(user);
    h->size = size;
    h->offset = offset;
    if (!m_Live.Record(user))
    {
        std::free(raw);
        return nullptr;
    }
    return user;
}

// The block leaves the set before its memory goes back, so an address the system hands out
// again is never taken for the old block.
inline void IphoneNewLabelAllocator::FreeBlock(void* p)
{
    const SystemBlockHeader* h = HeaderOf(p);
    if (h->offset == 16)
        ThreadBlockCache::Free(static_cast<char*>(p) - 16, h->size + 16);
    else
        std::free(static_cast<char*>(p) - h->offset);
}

bool IphoneNewLabelAllocator::Contains(const void* p) const
{
    return m_Live.Contains(p);
}

void* IphoneNewLabelAllocator::Allocate(size_t size, int align)
{
    if (align <= 16)
    {
        void* raw = ThreadBlockCache::Allocate(size + 16);
        return raw != nullptr ? Place(raw, 16, size) : nullptr;
    }
    void* raw = nullptr;
    if (posix_memalign(&raw, static_cast<size_t>(align), size + static_cast<size_t>(align)) != 0)
        return nullptr;
    return Place(raw, static_cast<size_t>(align), size);
}

void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (!m_Live.Contains(p))
        return nullptr;
    if (align <= 16 && HeaderOf(p)->offset == 16)
    {
        // The old address leaves the set first: once the system moves the block, another
        // thread may be given that address.
        m_Live.Forget(p);
        void* raw = ThreadBlockCache::Reallocate(static_cast<char*>(p) - 16, size + 16);
        if (raw == nullptr)
        {
            // The old block is still valid and still ours; re-recording it needs no new node.
            m_Live.Record(p);
            return nullptr;
        }
        return Place(raw, 16, size);
    }
    void* fresh = Allocate(size, align);
    if (fresh == nullptr)
        return nullptr;
    const size_t old = HeaderOf(p)->size;
    std::memcpy(fresh, p, old < size ? old : size);
    if (m_Live.Forget(p))
        FreeBlock(p);
    return fresh;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* p)
{
    if (!m_Live.Forget(p))
        return false;
    FreeBlock(p);
    return true;
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* p) const
{
    return m_Live.Contains(p) ? static_cast<size_t>(HeaderOf(p)->size) : 0;
}

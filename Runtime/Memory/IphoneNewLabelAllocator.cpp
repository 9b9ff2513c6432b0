#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Memory/ThreadBlockCache.h"
#include <cstdlib>
#include <cstring>

bool IphoneNewLabelAllocator::Contains(const void* p) const
{
    return m_Live.Contains(p);
}

void* IphoneNewLabelAllocator::Allocate(size_t size, int align)
{
    if (align <= 16)
        return AllocateAligned16(size);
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
    if (align <= 16 && HeaderOf(p)->offset == kHeaderSize)
    {
        // The old address leaves the set first: once the system moves the block, another
        // thread may be given that address.
        m_Live.Forget(p);
        void* raw = ThreadBlockCache::Reallocate(static_cast<char*>(p) - kHeaderSize, size + kHeaderSize);
        if (raw == nullptr)
        {
            // The old block is still valid and still ours; re-recording it needs no new node.
            m_Live.Record(p);
            return nullptr;
        }
        return Place(raw, kHeaderSize, size);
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
    return TryDeallocateInline(p);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* p) const
{
    return m_Live.Contains(p) ? static_cast<size_t>(HeaderOf(p)->size) : 0;
}

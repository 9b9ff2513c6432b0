/*
 * Maps each block separately, with its header just in front of the user pointer and the last page
 * of the mapping as the guard. ReserveMapping picks the address without the lock; Allocate then
 * fills in the header and enters the pointer in the live set. The other methods look a pointer up
 * in that set before they read its header, because the header of a released block is no longer
 * mapped.
 */
#include "Runtime/Memory/DebugAllocator.h"
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
constexpr uint32_t kDebugTag = 0xd09f00d;

struct DebugHeader
{
    uint64_t size;
    uint16_t distance;
    uint16_t lengthMinusSize;
    uint32_t tag;
};
// HeaderOf steps back exactly 16 bytes, so the header must keep this size.
static_assert(sizeof(DebugHeader) == 16, "header size");

inline DebugHeader* HeaderOf(const void* p) { return reinterpret_cast<DebugHeader*>(const_cast<char*>(static_cast<const char*>(p)) - 16); }
}

DebugAllocator::DebugAllocator(const char* name)
    : BaseAllocator(name)
    , m_PageSize(static_cast<uint64_t>(getpagesize()))
    , m_Granularity(m_PageSize)
{
    // Maps and drops one page to learn where the kernel places mappings; the hints start just
    // after it. If this fails the first hint is 0, which leaves the choice to the kernel.
    void* page = mmap(nullptr, m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED)
    {
        m_NextAddress.store(reinterpret_cast<uint64_t>(page) + m_PageSize);
        munmap(page, m_PageSize);
    }
}

void* DebugAllocator::ReserveMapping(size_t length)
{
    for (int attempt = 0; attempt <= 32; ++attempt)
    {
        // Failed attempts widen the step to get past occupied addresses: attempt 0 adds no pages,
        // attempt 1 adds one, attempt 2 adds three.
        const uint64_t stride = AlignSize(length + (m_PageSize << attempt) - m_PageSize, m_Granularity);
        const uint64_t hint = m_NextAddress.fetch_add(stride);
        void* mapping = mmap(reinterpret_cast<void*>(hint), length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            continue;
        // The hint does not bind the kernel. A mapping more than m_Granularity below it may cover
        // addresses handed out before, so it is dropped and the next hint tried.
        if (reinterpret_cast<uint64_t>(mapping) + m_Granularity < hint)
        {
            munmap(mapping, length);
            continue;
        }
        char* lastPage = static_cast<char*>(mapping) + length - m_PageSize;
        if (m_Mode == 2)
        {
            mprotect(lastPage, m_PageSize, PROT_NONE);
            madvise(lastPage, m_PageSize, MADV_DONTNEED);
        }
        else if (m_Mode == 1)
        {
            mprotect(lastPage, m_PageSize, PROT_READ);
        }
        return mapping;
    }
    return nullptr;
}

void* DebugAllocator::Allocate(size_t size, int align)
{
    // The header keeps the distance to the mapping start in 16 bits.
    if (static_cast<uint64_t>(align) + 3 * m_PageSize + 15 > 0xffff)
        return nullptr;
    // Room for the block, its alignment, the header and the guard page. With 4096-byte pages, size
    // 100 and align 16, 8323 rounds up to 12288; the guard starts at 8192 and the block at 8080,
    // so it ends 12 bytes before the guard.
    const size_t length = AlignSize(size + static_cast<size_t>(align) + 2 * m_PageSize + 15, m_PageSize);
    char* mapping = static_cast<char*>(ReserveMapping(length));
    if (mapping == nullptr)
        return nullptr;
    const uintptr_t lastPage = reinterpret_cast<uintptr_t>(mapping) + length - m_PageSize;
    char* user = reinterpret_cast<char*>((lastPage - size) & ~static_cast<uintptr_t>(align - 1));
    DebugHeader* h = HeaderOf(user);
    h->size = size;
    h->distance = static_cast<uint16_t>(user - mapping);
    h->lengthMinusSize = static_cast<uint16_t>(length - size);
    h->tag = kDebugTag;
    MutexLock lock(m_Mutex);
    // A pointer missing from the set could never be released, so a failed insert undoes the
    // mapping before the statistics change.
    if (!m_LiveBlocks.Insert(user))
    {
        munmap(mapping, length);
        return nullptr;
    }
    RegisterAllocationData(size, length - size);
    m_TotalReservedMemory += length;
    return user;
}

void* DebugAllocator::Reallocate(void* p, size_t size, int align)
{
    // The new block comes first, so on failure the old one stays valid and unchanged.
    void* fresh = Allocate(size, align);
    if (p != nullptr && fresh != nullptr)
    {
        const size_t old = GetPtrSize(p);
        std::memcpy(fresh, p, old < size ? old : size);
        Deallocate(p);
    }
    return fresh;
}

void DebugAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    size_t size, length;
    char* mapping;
    {
        MutexLock lock(m_Mutex);
        if (!m_LiveBlocks.Remove(p))
            return;
        DebugHeader* h = HeaderOf(p);
        // Size, length and start are copied out of the header because munmap removes the header
        // too; the unmapping can then run outside the lock.
        size = static_cast<size_t>(h->size);
        length = size + h->lengthMinusSize;
        mapping = static_cast<char*>(p) - h->distance;
        RegisterDeallocationData(size, length - size);
        m_TotalReservedMemory -= length;
    }
    munmap(mapping, length);
}

bool DebugAllocator::Contains(const void* p) const
{
    if (p == nullptr)
        return false;
    MutexLock lock(m_Mutex);
    return m_LiveBlocks.Contains(p) && HeaderOf(p)->tag == kDebugTag;
}

size_t DebugAllocator::GetPtrSize(const void* p) const
{
    if (p == nullptr)
        return 0;
    MutexLock lock(m_Mutex);
    return m_LiveBlocks.Contains(p) ? static_cast<size_t>(HeaderOf(p)->size) : 0;
}

#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint64_t kTagKey = 0x5a11c0de0b10c000ull;

struct SystemBlockHeader
{
    uint64_t tag;
    uint64_t size;
};

inline SystemBlockHeader* HeaderOf(const void* p) { return reinterpret_cast<SystemBlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) - 16); }
inline uint64_t TagFor(const void* p) { return (reinterpret_cast<uintptr_t>(p) ^ kTagKey) & ~uint64_t(63); }
inline int Log2(size_t value) { return 63 - __builtin_clzll(value); }

inline size_t OffsetOf(const void* p) { return size_t(1) << (HeaderOf(p)->tag & 63); }
inline bool NearPageStart(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 4095) < 16; }
}

inline void* IphoneNewLabelAllocator::Place(void* raw, size_t offset, size_t size)
{
    char* user = static_cast<char*>(raw) + offset;
    SystemBlockHeader* h = HeaderOf(user);
    h->tag = TagFor(user) | static_cast<uint64_t>(Log2(offset));
    h->size = size;
    if (NearPageStart(user))
    {
        AllocatorSpinLock::Scope lock(m_PageStartLock);
        if (!m_PageStartBlocks.Insert(user))
        {
            std::free(raw);
            return nullptr;
        }
    }
    return user;
}

inline bool IphoneNewLabelAllocator::IsOwnBlock(const void* p) const
{
    if (p == nullptr || (reinterpret_cast<uintptr_t>(p) & 15) != 0)
        return false;
    if (NearPageStart(p))
    {
        AllocatorSpinLock::Scope lock(m_PageStartLock);
        return m_PageStartBlocks.Contains(p);
    }
    return (HeaderOf(p)->tag & ~uint64_t(63)) == TagFor(p);
}

inline void IphoneNewLabelAllocator::FreeBlock(void* p)
{
    const size_t offset = OffsetOf(p);
    HeaderOf(p)->tag = 0;
    if (NearPageStart(p))
    {
        AllocatorSpinLock::Scope lock(m_PageStartLock);
        m_PageStartBlocks.Remove(p);
    }
    std::free(static_cast<char*>(p) - offset);
}

bool IphoneNewLabelAllocator::Contains(const void* p) const
{
    return IsOwnBlock(p);
}

void* IphoneNewLabelAllocator::Allocate(size_t size, int align)
{
    if (align <= 16)
    {
        void* raw = std::malloc(size + 16);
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
    if (align <= 16 && OffsetOf(p) == 16 && !NearPageStart(p))
    {
        // The tag is cleared first so the old address is never taken for a live block again.
        const uint64_t tag = HeaderOf(p)->tag;
        HeaderOf(p)->tag = 0;
        void* raw = std::realloc(static_cast<char*>(p) - 16, size + 16);
        if (raw == nullptr)
        {
            HeaderOf(p)->tag = tag;
            return nullptr;
        }
        return Place(raw, 16, size);
    }
    void* fresh = Allocate(size, align);
    if (fresh == nullptr)
        return nullptr;
    const size_t old = HeaderOf(p)->size;
    std::memcpy(fresh, p, old < size ? old : size);
    FreeBlock(p);
    return fresh;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    if (p != nullptr)
        FreeBlock(p);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* p)
{
    if (!IsOwnBlock(p))
        return false;
    FreeBlock(p);
    return true;
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* p) const
{
    return IsOwnBlock(p) ? static_cast<size_t>(HeaderOf(p)->size) : 0;
}

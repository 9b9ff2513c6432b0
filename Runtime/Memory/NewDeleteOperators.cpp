// The global operator new and delete of the whole process, standard library included, go
// through the memory manager under NewDelete. The throwing forms never hand null to their
// caller (containers would use it): after the out-of-memory report they abort.
#include "Runtime/Memory/MemoryManager.h"
#include <cstdlib>
#include <new>

namespace
{
inline void* NewOrAbort(size_t size, size_t align, const char* file)
{
    // A throwing new must return a usable address even for zero bytes, so such a request asks for
    // 4; a null answer to it would otherwise end in the abort below.
    if (size == 0)
        size = 4;
    void* p = align == 16 ? MallocNewDelete16(size, file) : MallocNewDelete(size, align, file);
    if (p == nullptr)
        std::abort();
    return p;
}

// For the nothrow forms, whose callers test for null themselves: a failed request is passed on
// instead of ending the process.
inline void* NewOrNull(size_t size, size_t align, const char* file)
{
    return align == 16 ? MallocNewDelete16(size, file) : MallocNewDelete(size, align, file);
}

// Takes the address alone, so the memory manager has to find the block's size and alignment
// without help from the caller.
inline void Delete(void* p)
{
    FreeNewDelete(p);
}
}

// The forms without an alignment argument ask for 16 bytes. The text stands in for a file name and
// tells scalar from array requests.
void* operator new(size_t size) { return NewOrAbort(size, 16, "Overloaded New"); }
void* operator new[](size_t size) { return NewOrAbort(size, 16, "Overloaded New[]"); }
// The compiler picks these forms for types aligned more strictly than plain new guarantees. An
// explicit alignment of 16 still takes the same path as the plain forms.
void* operator new(size_t size, std::align_val_t align) { return NewOrAbort(size, static_cast<size_t>(align), "Overloaded New"); }
void* operator new[](size_t size, std::align_val_t align) { return NewOrAbort(size, static_cast<size_t>(align), "Overloaded New[]"); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewOrNull(size, 16, "Overloaded New"); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewOrNull(size, 16, "Overloaded New[]"); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept { return NewOrNull(size, static_cast<size_t>(align), "Overloaded New"); }
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept { return NewOrNull(size, static_cast<size_t>(align), "Overloaded New[]"); }

// Every form of delete ends in the same release, so the size and alignment arguments below are
// ignored and need not be carried further.
void operator delete(void* p) noexcept { Delete(p); }
void operator delete[](void* p) noexcept { Delete(p); }
void operator delete(void* p, size_t) noexcept { Delete(p); }
void operator delete[](void* p, size_t) noexcept { Delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { Delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Delete(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Delete(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Delete(p); }
// A nothrow new expression calls the matching form here when the object's constructor throws;
// ordinary delete expressions do not use it.
void operator delete(void* p, const std::nothrow_t&) noexcept { Delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Delete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Delete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Delete(p); }

/*
 * Numbers allocators from 1 with an atomic counter, so concurrent constructions get distinct
 * identifiers, and builds the default TryDeallocate on Contains.
 */
#include "Runtime/Memory/BaseAllocator.h"
#include <atomic>

namespace
{
std::atomic<int32_t> s_NextAllocatorIdentifier{1};
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_AllocatorIdentifier(s_NextAllocatorIdentifier.fetch_add(1))
{
}

bool BaseAllocator::TryDeallocate(void* p)
{
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}

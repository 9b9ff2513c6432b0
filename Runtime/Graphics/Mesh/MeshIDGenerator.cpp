/*
 * Hands out mesh handles from one lazily made allocator: Allocate creates it when needed, while
 * Free just looks it up and does nothing when there is none.
 */
#include "Runtime/Graphics/Mesh/MeshIDGenerator.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/HandleAllocator.h"

namespace
{
struct MeshHandles
{
    HandleAllocator allocator{kMemResource};
};

LazyStaticObject<MeshHandles> s_MeshHandles(kMemResource, "Rendering", "MeshIDGenerator");
}

uint32_t MeshIDGenerator::Allocate()
{
    return s_MeshHandles.GetOrCreate().allocator.AllocateIndex();
}

void MeshIDGenerator::Free(uint32_t handle)
{
    if (MeshHandles* handles = s_MeshHandles.Get())
        handles->allocator.ReleaseIndex(handle);
}

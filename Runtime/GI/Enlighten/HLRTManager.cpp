/*
 * Connects the kit's CPU update to the GI atlases: the manager's factory makes systems that flag
 * their atlas whenever an output is written. Managers and systems are built by placement new in
 * kit memory.
 */
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include <new>
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/ZelkoGPUTexture.h"

using namespace gikit;

// The kit frees every system it destroys as a CPU system: an atlased one must keep its alignment.
static_assert(alignof(AtlasedSystem) == alignof(Enlighten::CpuSystem), "the kit frees systems with the CPU system's alignment");

AtlasedSystem::~AtlasedSystem()
{
    // Gives back one atlas use per output, two in total, even where the texture pointer is null.
    // The atlas must therefore still exist when a placed system is destroyed.
    for (ZelkoGPUTexture*& texture : outputTextures)
    {
        if (atlas != nullptr)
            atlas->useCount.fetch_sub(1, std::memory_order_acq_rel);
        if (texture != nullptr)
            texture->Release();
        texture = nullptr;
    }
}

void AtlasedSystem::OnOutputWritten(int32_t outputIndex)
{
    CpuSystem::OnOutputWritten(outputIndex);
    const Enlighten::SystemSolutionSpace* space = GetSolutionSpace();
    if (atlas == nullptr || space == nullptr || outputIndex < 0 || outputIndex > 1)
        return;
    // The valid flag first: the main thread reads it once it sees the dirty flag.
    atlas->valid[outputIndex].store(space->IsOutputValid(outputIndex == 1), std::memory_order_relaxed);
    // The release store makes the valid flag visible to a reader that loads this flag with
    // acquire.
    atlas->dirty[outputIndex].store(true, std::memory_order_release);
}

HLRTManager* HLRTManager::CreateFromProperties(const Enlighten::UpdateManagerProperties& properties)
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(HLRTManager), alignof(HLRTManager), "HLRTManager (properties)");
    return memory != nullptr ? new (memory) HLRTManager(properties) : nullptr;
}

void HLRTManager::Release()
{
    // The memory came from the kit's allocator, so the destructor is called by hand and the block
    // freed with the same alignment; a plain delete would not match.
    this->~HLRTManager();
    Geo::GeoAlignedFree(this, alignof(HLRTManager), "HLRTManager this");
}

Enlighten::BaseSystem* HLRTManager::CreateSystem(const Enlighten::InputWorkspace* workspace)
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(AtlasedSystem), alignof(Enlighten::CpuSystem), "AtlasedSystem");
    return memory != nullptr ? new (memory) AtlasedSystem(workspace) : nullptr;
}

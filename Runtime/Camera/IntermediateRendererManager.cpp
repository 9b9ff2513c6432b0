#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include <memory>
#include <unordered_map>

namespace
{
typedef std::unordered_map<int32_t, std::unique_ptr<IntermediateRenderers>> IntermediateRendererSets;
// Freed at the engine's clean-up, before the memory manager shuts down; made by the first camera
// that asks for its list. Only that call creates it, so a camera going away after the clean-up
// finds nothing to erase.
LazyStaticObject<IntermediateRendererSets> s_Sets(kMemRenderer, "Managers", "IntermediateRendererSets", false);
}

IntermediateRenderers& IntermediateRendererManager::GetIntermediateRenderers(int32_t cameraInstanceID)
{
    std::unique_ptr<IntermediateRenderers>& set = s_Sets.GetOrCreate()[cameraInstanceID];
    if (set == nullptr)
        set = std::make_unique<IntermediateRenderers>();
    return *set;
}

void IntermediateRendererManager::ClearIntermediateRenderers(int32_t cameraInstanceID, int start)
{
    IntermediateRendererSets* sets = s_Sets.Get();
    if (sets == nullptr)
        return;
    auto found = sets->find(cameraInstanceID);
    if (found != sets->end())
        found->second->Resize(size_t(start < 0 ? 0 : start));
}

void IntermediateRendererManager::ClearAllIntermediateRenderers()
{
    if (IntermediateRendererSets* sets = s_Sets.Get())
        for (auto& entry : *sets)
            entry.second->Resize(0);
}

void IntermediateRendererManager::RemoveCameraEntry(int32_t cameraInstanceID)
{
    if (IntermediateRendererSets* sets = s_Sets.Get())
        sets->erase(cameraInstanceID);
}

int IntermediateRendererManager::GetCameraEntryCount()
{
    const IntermediateRendererSets* sets = s_Sets.Get();
    return sets != nullptr ? int(sets->size()) : 0;
}

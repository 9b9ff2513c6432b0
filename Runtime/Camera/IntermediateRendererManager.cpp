#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include <memory>
#include <unordered_map>

namespace
{
std::unordered_map<int32_t, std::unique_ptr<IntermediateRenderers>>& GetSets()
{
    static std::unordered_map<int32_t, std::unique_ptr<IntermediateRenderers>> sets;
    return sets;
}
}

IntermediateRenderers& IntermediateRendererManager::GetIntermediateRenderers(int32_t cameraInstanceID)
{
    std::unique_ptr<IntermediateRenderers>& set = GetSets()[cameraInstanceID];
    if (set == nullptr)
        set = std::make_unique<IntermediateRenderers>();
    return *set;
}

void IntermediateRendererManager::ClearIntermediateRenderers(int32_t cameraInstanceID, int start)
{
    auto found = GetSets().find(cameraInstanceID);
    if (found != GetSets().end())
        found->second->Clear(size_t(start < 0 ? 0 : start));
}

void IntermediateRendererManager::ClearAllIntermediateRenderers()
{
    for (auto& entry : GetSets())
        entry.second->Clear(0);
}

void IntermediateRendererManager::RemoveCameraEntry(int32_t cameraInstanceID)
{
    GetSets().erase(cameraInstanceID);
}

int IntermediateRendererManager::GetCameraEntryCount()
{
    return int(GetSets().size());
}

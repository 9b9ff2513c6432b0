#include "Runtime/Camera/CullingGroupManager.h"

void CullingGroupManager::CullAndSendEvents(const SceneCullingParameters&)
{
}

CullingGroupManager& GetCullingGroupManager()
{
    static CullingGroupManager manager;
    return manager;
}

#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
LightProbeProxyVolumeManager* s_Manager = nullptr;
}

void LightProbeProxyVolumeManager::InitializeClass()
{
    if (s_Manager == nullptr)
        s_Manager = ZELKO_NEW(LightProbeProxyVolumeManager, kMemRenderer)();
}

void LightProbeProxyVolumeManager::CleanupClass()
{
    if (s_Manager != nullptr)
        ZELKO_DELETE(s_Manager, kMemRenderer);
}

LightProbeProxyVolumeManager* LightProbeProxyVolumeManager::Get()
{
    return s_Manager;
}

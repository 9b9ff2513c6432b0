#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
LightProbeProxyVolumeManager* s_ProxyVolumeManager = nullptr;
}

void LightProbeProxyVolumeManager::InitializeClass()
{
    if (s_ProxyVolumeManager == nullptr)
        s_ProxyVolumeManager = ZELKO_NEW(LightProbeProxyVolumeManager, kMemRenderer)();
}

void LightProbeProxyVolumeManager::CleanupClass()
{
    if (s_ProxyVolumeManager != nullptr)
        ZELKO_DELETE(s_ProxyVolumeManager, kMemRenderer);
}

LightProbeProxyVolumeManager* LightProbeProxyVolumeManager::Get()
{
    return s_ProxyVolumeManager;
}

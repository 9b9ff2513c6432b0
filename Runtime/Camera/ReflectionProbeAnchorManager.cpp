#include "Runtime/Camera/ReflectionProbeAnchorManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
ReflectionProbeAnchorManager* s_AnchorManager = nullptr;
}

void ReflectionProbeAnchorManager::InitializeClass()
{
    if (s_AnchorManager == nullptr)
        s_AnchorManager = ZELKO_NEW(ReflectionProbeAnchorManager, kMemRenderer)();
}

void ReflectionProbeAnchorManager::CleanupClass()
{
    if (s_AnchorManager != nullptr)
        ZELKO_DELETE(s_AnchorManager, kMemRenderer);
}

ReflectionProbeAnchorManager& GetReflectionProbeAnchorManager()
{
    Assert(s_AnchorManager != nullptr);
    return *s_AnchorManager;
}

ReflectionProbeAnchorManager* GetReflectionProbeAnchorManagerPtr()
{
    return s_AnchorManager;
}

void ReflectionProbeAnchorManager::AddRenderer(int32_t anchorTransform)
{
    if (anchorTransform != 0)
        ++m_Counts[anchorTransform];
}

void ReflectionProbeAnchorManager::RemoveRenderer(int32_t anchorTransform)
{
    if (anchorTransform == 0)
        return;
    auto found = m_Counts.find(anchorTransform);
    // A removal without its addition is ignored rather than counted below zero.
    if (found == m_Counts.end())
        return;
    if (--found->second == 0)
        m_Counts.erase(found);
}

int ReflectionProbeAnchorManager::GetRendererCount(int32_t anchorTransform) const
{
    auto found = m_Counts.find(anchorTransform);
    return found != m_Counts.end() ? found->second : 0;
}

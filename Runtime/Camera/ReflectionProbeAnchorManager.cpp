#include "Runtime/Camera/ReflectionProbeAnchorManager.h"

ReflectionProbeAnchorManager& GetReflectionProbeAnchorManager()
{
    static ReflectionProbeAnchorManager manager;
    return manager;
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

#include "Runtime/Camera/FlareManager.h"
#include <algorithm>

int32_t FlareManager::AddFlare()
{
    FlareRecord record;
    record.handle = m_NextHandle++;
    m_Flares.push_back(record);
    return record.handle;
}

void FlareManager::UpdateFlare(int32_t handle, PPtr<Flare> flare, const Transform& transform, bool directional, const ColorRGBAf& color,
                               uint32_t layerMask, uint32_t ignoreLayerMask, float brightness, float fadeSpeed)
{
    auto found = std::find_if(m_Flares.begin(), m_Flares.end(), [handle](const FlareRecord& f) { return f.handle == handle; });
    if (found == m_Flares.end())
        return;
    found->flare = flare;
    found->transform = &transform;
    found->directional = directional;
    found->color = color;
    found->layerMask = layerMask;
    found->ignoreLayerMask = ignoreLayerMask;
    found->brightness = brightness;
    found->fadeSpeed = fadeSpeed;
}

void FlareManager::RemoveFlare(int32_t handle)
{
    m_Flares.erase(std::remove_if(m_Flares.begin(), m_Flares.end(), [handle](const FlareRecord& f) { return f.handle == handle; }),
                   m_Flares.end());
}

const FlareManager::FlareRecord* FlareManager::FindFlare(int32_t handle) const
{
    auto found = std::find_if(m_Flares.begin(), m_Flares.end(), [handle](const FlareRecord& f) { return f.handle == handle; });
    return found != m_Flares.end() ? &*found : nullptr;
}

#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include <algorithm>

int32_t HaloManager::AddHalo()
{
    Halo halo;
    halo.handle = m_NextHandle++;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int32_t handle, const Transform& transform, ColorRGBA32 color, uint32_t layerMask, const Light& owner, float size)
{
    auto found = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; });
    if (found == m_Halos.end())
        return;
    found->transform = &transform;
    found->color = color;
    found->layerMask = layerMask;
    found->owner = &owner;
    found->size = size;
}

void HaloManager::RemoveHalo(int32_t handle)
{
    m_Halos.erase(std::remove_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; }), m_Halos.end());
}

const HaloManager::Halo* HaloManager::FindHalo(int32_t handle) const
{
    auto found = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; });
    return found != m_Halos.end() ? &*found : nullptr;
}

void RenderHalos(const HaloManager& halos, const CullResults&, ShaderContext&, const Matrix4x4f&)
{
    NotifyRenderLoopStep(kRenderLoopStepHalos, int32_t(halos.GetHaloCount()));
}

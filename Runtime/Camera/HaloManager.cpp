#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include <algorithm>

int32_t HaloManager::AddHalo()
{
    const int32_t handle = m_NextHandle++;
    m_Halos.push_back(handle);
    return handle;
}

void HaloManager::RemoveHalo(int32_t handle)
{
    int32_t* found = std::find(m_Halos.begin(), m_Halos.end(), handle);
    if (found != m_Halos.end())
        m_Halos.erase(found);
}

void RenderHalos(const HaloManager& halos, const CullResults&, ShaderContext&, const Matrix4x4f&)
{
    NotifyRenderLoopStep(kRenderLoopStepHalos, int32_t(halos.GetHaloCount()));
}

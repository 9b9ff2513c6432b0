#include "Runtime/GfxDevice/RenderTargetScaler.h"
#include <algorithm>
#include <vector>

namespace
{
// Surfaces are few; the list is a plain vector on the C heap.
std::vector<RenderSurfaceBase*> s_Surfaces;
RenderTargetScaler s_Scaler;
}

RenderTargetScaler& GetRenderTargetScaler()
{
    return s_Scaler;
}

void RenderTargetScaler::Register(RenderSurfaceBase* surface)
{
    if (surface != nullptr && !IsRegistered(surface))
        s_Surfaces.push_back(surface);
}

void RenderTargetScaler::Unregister(RenderSurfaceBase* surface)
{
    s_Surfaces.erase(std::remove(s_Surfaces.begin(), s_Surfaces.end(), surface), s_Surfaces.end());
}

bool RenderTargetScaler::IsRegistered(const RenderSurfaceBase* surface) const
{
    return std::find(s_Surfaces.begin(), s_Surfaces.end(), surface) != s_Surfaces.end();
}

size_t RenderTargetScaler::GetCount() const
{
    return s_Surfaces.size();
}

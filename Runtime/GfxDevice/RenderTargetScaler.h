#pragma once
#include <cstddef>

struct RenderSurfaceBase;

// The surfaces that follow the dynamic-resolution scale. The surface creation registers those
// flagged for scaling and their destruction unregisters them. Main thread (the device's thread).
class RenderTargetScaler
{
public:
    void Register(RenderSurfaceBase* surface);
    void Unregister(RenderSurfaceBase* surface);
    bool IsRegistered(const RenderSurfaceBase* surface) const;
    size_t GetCount() const;
};

RenderTargetScaler& GetRenderTargetScaler();

/*
 * Keeps device fences in one heap-allocated vector that exists between the create and destroy
 * calls; a sweep asks the device about each fence, releases those that have passed and keeps the
 * others in order.
 */
#include "Runtime/Graphics/GPUFencePool.h"
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
std::vector<GfxGPUFence*>* s_Pool = nullptr;
}

void CreateGPUFencePool()
{
    if (s_Pool == nullptr)
        s_Pool = new std::vector<GfxGPUFence*>();
}

void DestroyGPUFencePool()
{
    delete s_Pool;
    s_Pool = nullptr;
}

bool IsGPUFencePoolCreated()
{
    return s_Pool != nullptr;
}

void AddGPUFenceToPool(GfxGPUFence* fence)
{
    if (s_Pool != nullptr && fence != nullptr)
        s_Pool->push_back(fence);
}

void ReleasePassedGPUFences()
{
    if (s_Pool == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetRealGfxDevice();
    size_t kept = 0;
    // Compacts in place: kept never exceeds the index being read, so a write cannot destroy an
    // unread entry. If the first fence passed and the second did not, the second moves to slot 0.
    for (GfxGPUFence* fence : *s_Pool)
    {
        if (device.HasGPUFencePassed(fence))
            device.ReleaseGPUFence(fence);
        else
            (*s_Pool)[kept++] = fence;
    }
    s_Pool->resize(kept);
}

int GetPooledGPUFenceCount()
{
    return s_Pool != nullptr ? int(s_Pool->size()) : 0;
}

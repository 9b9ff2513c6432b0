/*
 * Keeps the client's proxy records and the real device's surfaces in step. A proxy starts without
 * a backing surface; once it has one, its description is copied over before platform creation, and
 * render targets are swapped for their backings before the real device sees them. Wherever a
 * record crosses over, its link to another surface is translated as well, so that the real device
 * is not handed a proxy.
 */
#include "Runtime/GfxDevice/threaded/ClientRenderSurfaces.h"
#include <cstddef>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Memory/MemoryManager.h"

namespace ClientRenderSurfaces
{
ClientRenderSurface* AllocProxy(bool isColor, MemLabelId label)
{
    ClientRenderSurface* proxy = static_cast<ClientRenderSurface*>(ZELKO_MALLOC_ALIGNED(label, sizeof(ClientRenderSurface), 16));
    // Zeroing also leaves realSurface null, which the functions below read as no backing surface
    // yet.
    memset(static_cast<void*>(proxy), 0, sizeof(ClientRenderSurface));
    proxy->samples = 1;
    proxy->dimension = 2;
    proxy->isColor = isColor ? 1 : 0;
    proxy->isClientSurface = 1;
    return proxy;
}

void FreeProxy(ClientRenderSurface* proxy, MemLabelId label)
{
    if (proxy != nullptr)
        ZELKO_FREE(label, proxy);
}

void CopyDescription(RenderSurfaceBase& destination, const RenderSurfaceBase& source)
{
    // Around the proxy byte, which the worker reads of any record a command names: it is never
    // written here, not even with its own value.
    const size_t proxyByte = offsetof(RenderSurfaceBase, isClientSurface);
    // The second range runs from the linked surface to the end of the common part; whatever lies
    // between the proxy byte and it stays as it was.
    const size_t linked = offsetof(RenderSurfaceBase, resolveSurface);
    memcpy(static_cast<void*>(&destination), &source, proxyByte);
    memcpy(reinterpret_cast<uint8_t*>(&destination) + linked, reinterpret_cast<const uint8_t*>(&source) + linked, sizeof(RenderSurfaceBase) - linked);
    // The copies above cover the common part only, so the fields a proxy adds are carried by hand.
    // realSurface is left out: two proxies must not end up sharing one backing surface.
    ClientRenderSurface* to = AsProxy(&destination);
    const ClientRenderSurface* from = AsProxy(&source);
    if (to != nullptr && from != nullptr)
    {
        to->extraValue = from->extraValue;
        to->usageMark = from->usageMark;
    }
}

RenderSurfaceBase* RefreshBacking(ClientRenderSurface& proxy, const RenderSurfaceBase& description)
{
    RenderSurfaceBase* backing = proxy.realSurface;
    if (backing == nullptr)
        return nullptr;
    // Copies the proxy byte and the proxy's link too, so both are put right below; with the byte
    // left set, AsProxy would take the backing surface for a proxy.
    memcpy(static_cast<void*>(backing), &description, sizeof(RenderSurfaceBase));
    backing->isClientSurface = 0;
    backing->resolveSurface = Backing(description.resolveSurface);
    return backing;
}

RenderSurfaceBase* RefreshBacking(ClientRenderSurface& proxy)
{
    return RefreshBacking(proxy, proxy);
}

RenderSurfaceBase* TargetForRealDevice(RenderSurfaceBase* entry, GfxDevice& real, bool isColor)
{
    ClientRenderSurface* proxy = AsProxy(entry);
    if (proxy == nullptr)
        return entry != nullptr ? entry : (isColor ? real.GetBackBufferColorSurface() : real.GetBackBufferDepthSurface());
    RenderSurfaceBase* backing = proxy->realSurface;
    if (backing == nullptr)
        return isColor ? real.GetBackBufferColorSurface() : real.GetBackBufferDepthSurface();
    // Set again at each use, as the proxy's link, or the backing surface behind it, may have
    // changed since the last refresh.
    backing->resolveSurface = Backing(proxy->resolveSurface);
    return backing;
}

void TranslateRenderTargets(RenderTargetSetup& setup, GfxDevice& real)
{
    // Clamped to the array: -1 becomes 0, and a count above the limit becomes the limit. Entries
    // past the count keep their proxies.
    const int count = setup.colorCount < 0 ? 0 : (setup.colorCount > kMaxSupportedRenderTargets ? kMaxSupportedRenderTargets : setup.colorCount);
    for (int i = 0; i < count; ++i)
        setup.color[i] = TargetForRealDevice(setup.color[i], real, true);
    setup.depth = TargetForRealDevice(setup.depth, real, false);
}

bool CreatePlatformSurface(GfxDevice& real, RenderSurfaceBase* surface, bool isColor, uint32_t createFlags, const RenderSurfaceBase* description)
{
    // With a description, surface is taken as a proxy without a look at its proxy byte; without
    // one, that byte decides.
    ClientRenderSurface* proxy = description != nullptr ? static_cast<ClientRenderSurface*>(surface) : AsProxy(surface);
    RenderSurfaceBase* backing = proxy != nullptr ? RefreshBacking(*proxy, description != nullptr ? *description : *proxy) : surface;
    if (backing == nullptr)
        return false;
    const bool created = isColor ? real.CreateColorRenderSurfacePlatform(backing, createFlags)
                                 : real.CreateDepthRenderSurfacePlatform(backing, createFlags);
    if (!created)
    {
        // Both records are marked because a later refresh from the proxy copies its flags over the
        // backing's, which would lose a mark kept there alone.
        backing->flags |= kSurfaceCreateFailed;
        if (proxy != nullptr)
            proxy->flags |= kSurfaceCreateFailed;
    }
    return created;
}
}

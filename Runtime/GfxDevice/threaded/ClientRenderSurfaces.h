#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Memory/MemoryLabels.h"

class GfxDevice;

// The device client's surface records (proxies) and how they turn into the real device's
// surfaces, shared by the client's direct paths and the worker's replay. A proxy is written by
// the client's thread only; its backing surface is made, changed and freed on the thread that
// holds the real device. Plain functions over the records, no state of their own.
namespace ClientRenderSurfaces
{
// The fixed cell of the platform-creation commands: the creation flags, padding, then the proxy;
// the proxy's description as of the call follows it, so that the client may change the proxy at
// once (a copied description, a discard) while the worker has not made the surface yet.
struct SurfaceCreationCell
{
    uint32_t createFlags;
    uint32_t padding;
    uint64_t proxy;
};
static_assert(sizeof(SurfaceCreationCell) == 16, "the creation cell is 16 bytes");
// The fixed cell of the flags setter: the surface, its new flags, padding.
struct SurfaceFlagsCell
{
    uint64_t surface;
    uint32_t flags;
    uint32_t padding;
};
static_assert(sizeof(SurfaceFlagsCell) == 16, "the flags cell is 16 bytes");

// A proxy of 64 bytes (alignment 16): zero but sample count 1, dimension 2, the colour byte and
// the proxy byte; no backing surface yet.
ClientRenderSurface* AllocProxy(bool isColor, MemLabelId label);
void FreeProxy(ClientRenderSurface* proxy, MemLabelId label);

inline ClientRenderSurface* AsProxy(RenderSurfaceBase* surface)
{
    return surface != nullptr && surface->isClientSurface != 0 ? static_cast<ClientRenderSurface*>(surface) : nullptr;
}
inline const ClientRenderSurface* AsProxy(const RenderSurfaceBase* surface)
{
    return surface != nullptr && surface->isClientSurface != 0 ? static_cast<const ClientRenderSurface*>(surface) : nullptr;
}
// The real surface a record stands for: a proxy's backing surface, any other record itself.
inline RenderSurfaceBase* Backing(RenderSurfaceBase* surface)
{
    ClientRenderSurface* proxy = AsProxy(surface);
    return proxy != nullptr ? proxy->realSurface : surface;
}

// The common part copied from one record into another that keeps its own proxy byte and, for
// a proxy, its backing surface; a proxy source also gives its extra value and usage mark.
void CopyDescription(RenderSurfaceBase& destination, const RenderSurfaceBase& source);
// The proxy's backing surface with its common part refreshed from the proxy (the proxy byte
// cleared, the linked surface the one behind the proxy's); null when the proxy has none yet.
RenderSurfaceBase* RefreshBacking(ClientRenderSurface& proxy);
// The same from a description of the proxy taken earlier (the one a command carries).
RenderSurfaceBase* RefreshBacking(ClientRenderSurface& proxy, const RenderSurfaceBase& description);
// The real surface for a target entry: the backing surface with its linked surface set to the one
// behind the entry's link (cleared when there is none); a null entry, or a proxy without a backing
// surface, stands for the real device's back buffer.
RenderSurfaceBase* TargetForRealDevice(RenderSurfaceBase* entry, GfxDevice& real, bool isColor);
// A set-up with every entry below the colour count, and the depth entry, turned into the real
// device's surfaces.
void TranslateRenderTargets(RenderTargetSetup& setup, GfxDevice& real);
// Platform creation of the surface behind a proxy (or of a plain record) on the real device,
// described by the proxy or, when given, by the description a command carried (surface is then
// a proxy); a failure marks both records as made without storage.
bool CreatePlatformSurface(GfxDevice& real, RenderSurfaceBase* surface, bool isColor, uint32_t createFlags,
                           const RenderSurfaceBase* description = nullptr);
}

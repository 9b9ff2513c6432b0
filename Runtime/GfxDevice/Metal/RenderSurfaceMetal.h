#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace metalsw
{
class MTLTexture;
}

// The Metal device's render surface: the engine's surface record with the Metal textures behind
// it (strong references, released with the record). A colour surface may stand for a display
// surface whose drawable is fetched only when a pass first draws into it (drawableProvider); a
// depth surface has a depth texture and, for formats with stencil, a stencil texture. surfaceFlags
// bit 2: the surface resolves itself and its multisampled texture need not be stored; bits 0x80
// and 0x2: mipmaps are generated when a pass into it ends. Plain data, zero-filled by the device.
struct RenderSurfaceMetal : RenderSurfaceBase
{
    metalsw::MTLTexture* texture;
    metalsw::MTLTexture* resolveTexture;
    metalsw::MTLTexture* stencilTexture;
    metalsw::MTLTexture* depthResolveTexture;
    metalsw::MTLTexture* stencilResolveTexture;
    void* drawableProvider;
    int32_t depthFormat;
    uint32_t surfaceFlags;
    uint32_t creationFlags;
};

// Releases every texture of the record and clears the pointers.
void ReleaseRenderSurfaceMetalTextures(RenderSurfaceMetal& surface);
// Takes over the source's textures (retained) and drawable provider.
void CopyRenderSurfaceMetalTextures(RenderSurfaceMetal& destination, const RenderSurfaceMetal& source);

// The surface's creation flags (RenderSurfaceBase::flags) as the Metal device reads them.
enum MetalSurfaceFlag : uint32_t
{
    kMetalSurfaceMipChain = 0x2,
    kMetalSurfaceSRGB = 0x4,
    kMetalSurfaceRandomWrite = 0x10,
    // No textures of its own: the back buffer's, or a depth-only target's colour entry.
    kMetalSurfaceNoStorage = 0x40,
    kMetalSurfaceMemoryless = 0x2000,
    // No depth or stencil resolve textures; a colour surface keeps its own resolve unused.
    kMetalSurfaceNoResolve = 0x4000
};

// ---- The surfaces' textures ----
// A colour surface's texture (multisampled up to 4 samples, as many as the device offers, else
// 4; 2D multisample for a 2D surface), with its levels, usage and storage from the flags, and a
// single-sample resolve texture when it has 2 or more samples ("<label> resolved", the id's
// resolved copy). A surface that already has a texture keeps it; its resolve is made again. A
// surface without storage gets nothing. The texture is registered under the surface's id.
void CreateColorSurfaceTextures(RenderSurfaceMetal& surface, int renderTextureFormat);
// A depth surface's depth texture, its stencil texture for a format with stencil, and their
// resolve textures: at creation on a device with depth resolve, else (without flag 0x4000)
// through CreateDepthResolveTextures.
void CreateDepthSurfaceTextures(RenderSurfaceMetal& surface, int depthFormat);
// Single-sample depth and stencil textures the pass renders into directly, for a surface that
// resolves itself (surfaceFlags bit 2) on a device without depth resolve; the depth format is
// kept for the render-pass code that calls this later.
void CreateDepthResolveTextures(RenderSurfaceMetal& surface, int depthFormat);
// Multisampled surfaces of the current set that the new set replaces at their place (or all of
// them when forced) stop resolving themselves.
void ClearMovedSurfaceFlags(const RenderTargetSetup& current, const RenderTargetSetup& next, bool force);
// Pixel formats for pass and pipeline keys: 0 for null, a surface without storage, a surface
// without the texture (and, for stencil, a colour surface).
uint64_t SurfaceColorPixelFormat(const RenderSurfaceBase* surface);
uint64_t SurfaceStencilPixelFormat(const RenderSurfaceBase* surface);
inline bool IsBackBufferSurface(const RenderSurfaceBase& surface)
{
    return (surface.flags & kMetalSurfaceNoStorage) != 0;
}
// The engine's depth format (0 none, 1 depth, 2 depth and stencil) of a depth surface's format
// value, which is either that or the graphics format of its depth buffer.
int SurfaceDepthFormat(int format);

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

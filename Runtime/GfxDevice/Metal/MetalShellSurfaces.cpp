/*
 * Builds and maintains the render surface records that stand for the display's textures. A record
 * starts with only its size, sample count and flags; UpdateShellSurface then gives it textures and
 * the drawable's owner, RegisterShellSurfaceTexture ties a texture to the id kept in the record,
 * and DestroyShellSurface ends it. Null surfaces are accepted by the last three and change
 * nothing.
 */
#include "Runtime/GfxDevice/Metal/MetalShellSurfaces.h"
#include <new>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include "Runtime/Memory/MemoryManager.h"

RenderSurfaceBase* CreateShellBackBufferSurface(bool isColor, uint32_t width, uint32_t height, int samples)
{
    // Raw aligned memory plus placement new, so DestroyShellSurface has to run the destructor by
    // hand and free under the same label, kMemGfxDevice.
    void* memory = ZELKO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(RenderSurfaceMetal), alignof(RenderSurfaceMetal));
    if (memory == nullptr)
        return nullptr;
    RenderSurfaceMetal* surface = new (memory) RenderSurfaceMetal();
    surface->isColor = isColor ? 1 : 0;
    surface->isBackBuffer = 1;
    surface->depth = 1;
    surface->dimension = 2;
    surface->width = width;
    surface->height = height;
    // A count of 0 or 1 is stored as 1, and 4 stays 4.
    surface->samples = samples > 1 ? samples : 1;
    return surface;
}

void UpdateShellSurface(RenderSurfaceBase* surface, metalsw::MTLTexture* texture, metalsw::MTLTexture* resolveTexture,
                        metalsw::MTLTexture* stencilTexture, void* drawableProvider, uint32_t width, uint32_t height, int samples)
{
    if (surface == nullptr)
        return;
    RenderSurfaceMetal& s = *static_cast<RenderSurfaceMetal*>(surface);
    metalsw::Assign(s.texture, texture);
    metalsw::Assign(s.resolveTexture, resolveTexture);
    metalsw::Assign(s.stencilTexture, stencilTexture);
    s.drawableProvider = drawableProvider;
    s.width = width;
    s.height = height;
    s.samples = samples > 1 ? samples : 1;
}

void DestroyShellSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    // Has to come before the destructor, while the record still names its textures.
    ReleaseRenderSurfaceMetalTextures(*s);
    s->~RenderSurfaceMetal();
    ZELKO_FREE(kMemGfxDevice, s);
}

TextureID RegisterShellSurfaceTexture(RenderSurfaceBase* surface, metalsw::MTLTexture* texture)
{
    if (surface == nullptr)
        return TextureID();
    // An id is made once and then kept, so later calls rebind the same id. With an id present, a
    // null texture is registered too and replaces the earlier one.
    if (texture != nullptr && surface->textureID == 0)
        if (GfxDeviceMetal* device = GetGfxDeviceMetal())
            surface->textureID = device->CreateTextureID();
    if (surface->textureID != 0)
        RegisterTexture(surface->textureID, texture);
    return surface->textureID;
}

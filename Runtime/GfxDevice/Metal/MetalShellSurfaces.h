#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace metalsw
{
class MTLTexture;
}

// The render surfaces the shell wraps its display textures in: records of the Metal device's
// kind, owned by the shell (made and destroyed here, never by the device), which the device takes
// over as its back buffer each frame. A colour surface may name the display surface whose drawable
// stands behind it until a pass fetches it. Main thread.

// A zero-filled colour or depth record of the size and samples, flagged as a back buffer.
RenderSurfaceBase* CreateShellBackBufferSurface(bool isColor, uint32_t width, uint32_t height, int samples);
// Points the record at its textures (retained; the previous ones released) and drawable owner.
void UpdateShellSurface(RenderSurfaceBase* surface, metalsw::MTLTexture* texture, metalsw::MTLTexture* resolveTexture,
                        metalsw::MTLTexture* stencilTexture, void* drawableProvider, uint32_t width, uint32_t height, int samples);
// The surface's texture id, the texture registered under it so that the id samples it: a
// surface without an id gets a new one of the Metal device's; 0 without a surface (or, for a
// surface without an id, without a texture or a device).
TextureID RegisterShellSurfaceTexture(RenderSurfaceBase* surface, metalsw::MTLTexture* texture);
// Releases the record's textures and the record; nothing for null.
void DestroyShellSurface(RenderSurfaceBase* surface);

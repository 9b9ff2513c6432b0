/*
 * Makes and replaces the Metal textures behind render surfaces and reports their formats. The
 * colour and depth entry points describe a surface through one shared helper, which also makes the
 * main texture when it is missing, and they derive stencil and resolve textures from that
 * descriptor so that the sizes agree. Depth resolves are made at creation on devices that can
 * resolve depth, and otherwise on a separate path that depends on bit 2 of surfaceFlags. The
 * record's pointers own their textures, so an old one is released when its slot is refilled.
 */
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include <algorithm>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalFormats.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Shaders/GraphicsCaps.h"

using namespace metalsw;

namespace
{
// The descriptor every texture of the surface is made from; the surface's texture is made from it
// too when it has none yet (and registered under the surface's id).
void MakeSurfaceDescriptor(RenderSurfaceMetal& surface, MTLPixelFormat format, MTLTextureDescriptor& descriptor)
{
    // A depth surface is never made 3D: dimension 3 becomes 2, which also keeps the descriptor's
    // depth at 1.
    const uint32_t dimension = surface.isColor == 0 && surface.dimension == 3 ? 2 : surface.dimension;
    // With bit 2 set the surface counts as single-sampled, whatever its own sample count says.
    const uint32_t samples = (surface.surfaceFlags & 4u) != 0 ? 1 : surface.samples;
    descriptor.depth = 1;
    descriptor.arrayLength = 1;
    switch (dimension)
    {
    case 3: descriptor.textureType = MTLTextureType3D; break;
    case 4: descriptor.textureType = MTLTextureTypeCube; break;
    case 5: descriptor.textureType = MTLTextureType2DArray; break;
    default: descriptor.textureType = MTLTextureType2D; break;
    }
    if (samples >= 2 && dimension == 2)
        descriptor.textureType = MTLTextureType2DMultisample;
    if (dimension == 3)
        descriptor.depth = std::max<uint32_t>(surface.depth, 1);
    if (dimension == 5 || dimension == 6)
        descriptor.arrayLength = std::max<uint32_t>(surface.depth, 1);
    descriptor.width = surface.width;
    descriptor.height = surface.height;
    descriptor.pixelFormat = format;
    descriptor.mipmapLevelCount =
        (surface.flags & kMetalSurfaceMipChain) != 0 ? NSUInteger(MipLevelCount3D(int(surface.width), int(surface.height), dimension == 3 ? int(surface.depth) : 1))
                                                     : 1;
    // 0 and 1 both mean one sample, and larger requests stop at 4: 8 asks the device about 4,
    // while 3 asks about 3 and becomes 4 if the device refuses.
    const NSUInteger wanted = samples == 0 ? 1 : std::min<uint32_t>(samples, 4);
    MTLDevice* device = GetMetalDevice();
    descriptor.sampleCount = device != nullptr && device->supportsTextureSampleCount(wanted) ? wanted : 4;
    descriptor.usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget;
    if ((surface.flags & kMetalSurfaceRandomWrite) != 0)
        descriptor.usage |= MTLTextureUsageShaderWrite;
    // Without the capability the flag is ignored and the descriptor keeps its default storage, so
    // the surface still gets a texture.
    if ((surface.flags & kMetalSurfaceMemoryless) != 0 && GraphicsCaps::Instance().hasMemorylessRenderTextures)
        descriptor.storageMode = MTLStorageModeMemoryless;
    // Only an empty slot is filled, so a later call for the same surface, as from
    // CreateDepthResolveTextures, just describes it. The new reference belongs to the surface;
    // with id 0 nothing is registered.
    if (surface.texture == nullptr && device != nullptr)
    {
        surface.texture = device->newTextureWithDescriptor(&descriptor);
        if (surface.texture != nullptr && surface.textureID != 0)
            RegisterTexture(surface.textureID, surface.texture);
    }
}

// A single-sample copy of the descriptor (private where it was memoryless), labelled
// "<label> resolved" after the texture it resolves; the resolved copy of the surface's id when
// asked (the colour and depth resolves, not the stencil one, which would replace the depth's).
MTLTexture* CreateResolveTexture(const RenderSurfaceMetal& surface, const MTLTextureDescriptor& descriptor, const MTLTexture* resolved,
                                 bool registers)
{
    MTLDevice* device = GetMetalDevice();
    if (device == nullptr)
        return nullptr;
    // The changes go into a copy because the caller's descriptor must stay multisampled:
    // CreateDepthSurfaceTextures uses it again for the stencil texture after the depth resolve is
    // made.
    MTLTextureDescriptor* single = descriptor.copy();
    single->sampleCount = 1;
    single->textureType = MTLTextureType2D;
    // Memoryless contents do not outlive the render pass, while a resolve is there to be read
    // afterwards.
    if (single->storageMode == MTLStorageModeMemoryless)
        single->storageMode = MTLStorageModePrivate;
    MTLTexture* texture = device->newTextureWithDescriptor(single);
    single->release();
    if (texture == nullptr)
        return nullptr;
    if (resolved != nullptr && !resolved->label().empty())
        texture->setLabel(resolved->label() + " resolved");
    if (registers && surface.textureID != 0)
        SetResolvedTexture(surface.textureID, texture);
    return texture;
}

// The slot takes over the caller's reference without retaining it. The argument is evaluated
// before the old texture is released, so both exist for a moment during a replacement; without an
// argument the slot ends up null.
void ReleaseInto(MTLTexture*& slot, MTLTexture* texture = nullptr)
{
    Release(slot);
    slot = texture;
}
}  // namespace

void CreateColorSurfaceTextures(RenderSurfaceMetal& surface, int renderTextureFormat)
{
    const MTLPixelFormat format = MTLPixelFormat(RenderTextureFormatToPixelFormat(renderTextureFormat, (surface.flags & kMetalSurfaceSRGB) != 0));
    if (IsBackBufferSurface(surface))
        return;
    MTLTextureDescriptor descriptor;
    MakeSurfaceDescriptor(surface, format, descriptor);
    ReleaseInto(surface.resolveTexture);
    if (surface.samples >= 2)
        surface.resolveTexture = CreateResolveTexture(surface, descriptor, surface.texture, true);
}

void CreateDepthSurfaceTextures(RenderSurfaceMetal& surface, int depthFormat)
{
    const MTLPixelFormat depthPixelFormat = MTLPixelFormat(DepthPixelFormat(depthFormat));
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const bool resolves = (surface.flags & kMetalSurfaceNoResolve) == 0;
    if (!IsBackBufferSurface(surface))
    {
        MTLTextureDescriptor descriptor;
        MakeSurfaceDescriptor(surface, depthPixelFormat, descriptor);
        ReleaseInto(surface.stencilTexture);
        ReleaseInto(surface.depthResolveTexture);
        ReleaseInto(surface.stencilResolveTexture);
        // When only the device's depth resolve is missing, the call at the end of this function
        // takes over.
        const bool resolveNow = surface.samples >= 2 && resolves && caps.metalHasDepthResolve;
        if (resolveNow)
            surface.depthResolveTexture = CreateResolveTexture(surface, descriptor, surface.texture, true);
        if (const MTLPixelFormat stencilFormat = MTLPixelFormat(StencilPixelFormat(depthFormat)))
        {
            // Stencil gets its own texture with the size, sample count and storage of the depth
            // texture; only the pixel format differs.
            MTLTextureDescriptor* stencil = descriptor.copy();
            stencil->pixelFormat = stencilFormat;
            if (MTLDevice* device = GetMetalDevice())
                surface.stencilTexture = device->newTextureWithDescriptor(stencil);
            if (resolveNow)
                surface.stencilResolveTexture = CreateResolveTexture(surface, *stencil, surface.stencilTexture, false);
            stencil->release();
        }
    }
    // Surfaces without storage get here too; for them the call does no more than record
    // depthFormat.
    if (resolves && !caps.metalHasDepthResolve)
        CreateDepthResolveTextures(surface, depthFormat);
}

void CreateDepthResolveTextures(RenderSurfaceMetal& surface, int depthFormat)
{
    // Stored before the early return, so a surface whose bit 2 is set later still has the format
    // from which to make these textures.
    surface.depthFormat = depthFormat;
    if (IsBackBufferSurface(surface) || (surface.surfaceFlags & 4u) == 0)
        return;
    MTLDevice* device = GetMetalDevice();
    if (device == nullptr)
        return;
    MTLTextureDescriptor descriptor;
    // Bit 2 is known to be set here, so a surface of 4 samples is described with 1.
    MakeSurfaceDescriptor(surface, MTLPixelFormat(DepthPixelFormat(depthFormat)), descriptor);
    ReleaseInto(surface.depthResolveTexture, device->newTextureWithDescriptor(&descriptor));
    if (surface.depthResolveTexture != nullptr && surface.texture != nullptr && !surface.texture->label().empty())
        surface.depthResolveTexture->setLabel(surface.texture->label());
    if (const MTLPixelFormat stencilFormat = MTLPixelFormat(StencilPixelFormat(depthFormat)))
    {
        descriptor.pixelFormat = stencilFormat;
        ReleaseInto(surface.stencilResolveTexture, device->newTextureWithDescriptor(&descriptor));
        if (surface.stencilResolveTexture != nullptr && surface.stencilTexture != nullptr && !surface.stencilTexture->label().empty())
            surface.stencilResolveTexture->setLabel(surface.stencilTexture->label());
    }
}

void ClearMovedSurfaceFlags(const RenderTargetSetup& current, const RenderTargetSetup& next, bool force)
{
    // Slots are compared by position. If the current set has 3 colours and the next has 1, slots 1
    // and 2 have no replacement and keep their flags unless force is set. Writing 0 drops the
    // mipmap bits along with bit 2.
    for (int i = 0; i < current.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceBase* surface = current.color[i];
        const RenderSurfaceBase* replacing = i < next.colorCount ? next.color[i] : nullptr;
        if (surface != nullptr && surface->samples >= 2 && (force || (replacing != nullptr && replacing != surface)))
            static_cast<RenderSurfaceMetal*>(surface)->surfaceFlags = 0;
    }
    if (current.depth != nullptr && current.depth->samples >= 2 && (force || (next.depth != nullptr && next.depth != current.depth)))
        static_cast<RenderSurfaceMetal*>(current.depth)->surfaceFlags = 0;
}

uint64_t SurfaceColorPixelFormat(const RenderSurfaceBase* surface)
{
    // isColor is not tested, so a depth surface yields the format of its depth texture.
    if (surface == nullptr || IsBackBufferSurface(*surface))
        return MTLPixelFormatInvalid;
    const MTLTexture* texture = static_cast<const RenderSurfaceMetal*>(surface)->texture;
    return texture != nullptr ? texture->pixelFormat() : MTLPixelFormatInvalid;
}

uint64_t SurfaceStencilPixelFormat(const RenderSurfaceBase* surface)
{
    if (surface == nullptr || IsBackBufferSurface(*surface) || surface->isColor != 0)
        return MTLPixelFormatInvalid;
    const MTLTexture* texture = static_cast<const RenderSurfaceMetal*>(surface)->stencilTexture;
    return texture != nullptr ? texture->pixelFormat() : MTLPixelFormatInvalid;
}

int SurfaceDepthFormat(int format)
{
    if (format >= 0 && format <= 2)
        return format;
    // Stencil is asked first: a format with both depth and stencil has to give 2, and the depth
    // test would make it 1.
    if (IsGraphicsFormatStencil(format))
        return 2;
    return IsGraphicsFormatDepth(format) ? 1 : 0;
}

// The Metal device's texture copies, mipmap generation, resolves and labels: each copy turns its
// two ids into copy operands, then blits every slice and level asked for (clamped to both
// textures; into a view of the destination in the source's format where they differ), or, into a
// colour-renderable destination of another format, draws them with the final blit's program.
// Regions, elements and levels come from scripts: anything outside either texture is refused.
#include <algorithm>
#include <string>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/FinalBlit.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalCopyOperands.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace metalsw;

namespace
{
// The bounds are the first and last PVRTC values of MTLPixelFormat, which are contiguous and cover
// both bit rates with and without sRGB.
bool IsPVRTC(MTLPixelFormat format)
{
    return format >= 160 && format <= 167;
}

// Size of a mip level, at least 1: a width of 300 is 37 at level 3 and 1 at level 9. The level is
// clamped because CopyTextureElement calls this before its level has been checked, and shifting by
// a negative count or by the full width of the type is undefined.
int MipExtent(NSUInteger size, int mip)
{
    return int(std::max<NSUInteger>(size >> std::clamp(mip, 0, 31), 1));
}
}

// The common path of the three public copies. It closes the render encoder before anything can
// return, so callers may count on that whatever the outcome. Counts are clamped, while a region
// that doesn't fit is refused whole and not trimmed.
void GfxDeviceMetal::CopyTextureImpl(const MetalCopyOperands& operands, int sourceSlice, int sourceMip, int sourceX, int sourceY, int destinationSlice,
                                     int destinationMip, int destinationX, int destinationY, int sliceCount, int mipCount, int width, int height,
                                     int depth)
{
    CloseRenderEncoder();
    MTLTexture* from = operands.source;
    MTLTexture* to = operands.destination;
    // Tested ahead of the null check so that a failed view is reported instead of passing as a
    // silent no-op.
    if (operands.viewFailed)
    {
        ErrorString("Metal: the copy's destination cannot be read in the source's pixel format (no texture view of it can be made); nothing "
                    "is copied");
        return;
    }
    if (from == nullptr || to == nullptr)
        return;
    // Levels and slices clamped to both textures; what remains must lie inside both.
    mipCount = std::min({mipCount, int(from->mipmapLevelCount()) - sourceMip, int(to->mipmapLevelCount()) - destinationMip});
    sliceCount = std::min({sliceCount, operands.sourceSlices - sourceSlice, operands.destinationSlices - destinationSlice});
    // The counts above come out too large for a negative start, hence the explicit sign tests.
    // Sums are made in 64 bits, as an x near the int maximum plus a width would overflow. Checking
    // the first level covers the position and size of later ones before block rounding, since both
    // are halved together.
    const bool inside = sourceSlice >= 0 && destinationSlice >= 0 && sourceMip >= 0 && destinationMip >= 0 && mipCount > 0 && sliceCount > 0 &&
                        sourceX >= 0 && sourceY >= 0 && destinationX >= 0 && destinationY >= 0 && width > 0 && height > 0 &&
                        int64_t(sourceX) + width <= MipExtent(from->width(), sourceMip) &&
                        int64_t(sourceY) + height <= MipExtent(from->height(), sourceMip) &&
                        int64_t(destinationX) + width <= MipExtent(to->width(), destinationMip) &&
                        int64_t(destinationY) + height <= MipExtent(to->height(), destinationMip);
    if (!inside)
    {
        ErrorString(Format("Metal: a texture copy of %d x %d at (%d, %d), slice %d, mip %d into (%d, %d), slice %d, mip %d lies outside its "
                           "textures; nothing is copied",
                           width, height, sourceX, sourceY, sourceSlice, sourceMip, destinationX, destinationY, destinationSlice, destinationMip)
                        .c_str());
        return;
    }
    // Whole means starting at the origin and covering the full extent of the chosen level, not of
    // level 0. Source and destination are judged separately: a full 128 x 128 level copied into a
    // 256 x 256 one is partial only for the destination.
    const bool sourcePartial = sourceX > 0 || sourceY > 0 || width < MipExtent(from->width(), sourceMip) || height < MipExtent(from->height(), sourceMip);
    const bool destinationPartial =
        destinationX > 0 || destinationY > 0 || width < MipExtent(to->width(), destinationMip) || height < MipExtent(to->height(), destinationMip);
    if ((IsPVRTC(from->pixelFormat()) && sourcePartial) || (IsPVRTC(to->pixelFormat()) && destinationPartial))
    {
        PrintfConsole("Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel format\n");
        return;
    }
    if (!operands.canBlit)
    {
        FinalBlit& blit = GetFinalBlit();
        if (!blit.Prepare(to))
            return;
        for (int i = 0; i < sliceCount; ++i)
            for (int j = 0; j < mipCount; ++j)
                blit.Blit(*this, from, uint32_t(sourceSlice + i), uint32_t(sourceMip + j), uint32_t(destinationSlice + i), uint32_t(destinationMip + j), false);
        return;
    }
    // Fetched only after the checks and the drawing path, so the returns above leave no blit
    // encoder open.
    MTLBlitCommandEncoder* encoder = GetBlitEncoder();
    if (encoder == nullptr)
        return;
    // One compression block is the least that is copied: with 4 x 4 blocks a width of 16 gives 16,
    // 8, 4 and then 4 again. A block size below 1 counts as 1, which also keeps small levels from
    // reaching a size of zero.
    const NSUInteger minimum = NSUInteger(std::max(operands.blockSize, 1));
    for (int i = 0; i < sliceCount; ++i)
        for (int j = 0; j < mipCount; ++j)
        {
            const MTLSize size{std::max(NSUInteger(width) >> j, minimum), std::max(NSUInteger(height) >> j, minimum),
                               std::max<NSUInteger>(NSUInteger(depth) >> j, 1)};
            // Each level halves the origin along with the size, so x = 64 at the first level reads
            // from 32 at the next. Source and destination slices and levels advance in step from
            // their own starts.
            encoder->copyFromTexture(from, NSUInteger(sourceSlice + i), NSUInteger(sourceMip + j),
                                     MTLOrigin{NSUInteger(sourceX) >> j, NSUInteger(sourceY) >> j, 0}, size, to, NSUInteger(destinationSlice + i),
                                     NSUInteger(destinationMip + j), MTLOrigin{NSUInteger(destinationX) >> j, NSUInteger(destinationY) >> j, 0});
        }
    encoder->endEncoding();
}

// Copies all slices and levels of the source at full size, without scaling. A 256-wide source
// doesn't fit a 128-wide destination and is refused by CopyTextureImpl.
void GfxDeviceMetal::CopyTexture(TextureID source, TextureID destination)
{
    const MetalCopyOperands operands = MakeCopyOperands(source, destination);
    // Only the source is tested here because its size is read below; a null destination is left to
    // CopyTextureImpl. The encoder is closed so this exit has the same effect on the pass as the
    // others.
    if (operands.source == nullptr)
        return CloseRenderEncoder();
    CopyTextureImpl(operands, 0, 0, 0, 0, 0, 0, 0, 0, operands.sourceSlices, int(operands.source->mipmapLevelCount()), int(operands.source->width()),
                    int(operands.source->height()), int(operands.source->depth()));
}

void GfxDeviceMetal::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                        int destinationMip)
{
    const MetalCopyOperands operands = MakeCopyOperands(source, destination);
    if (operands.source == nullptr)
        return CloseRenderEncoder();
    const int minimum = std::max(operands.blockSize, 1);
    CopyTextureImpl(operands, sourceElement, sourceMip, 0, 0, destinationElement, destinationMip, 0, 0, 1, 1,
                    std::max(MipExtent(operands.source->width(), sourceMip), minimum), std::max(MipExtent(operands.source->height(), sourceMip), minimum),
                    int(operands.source->depth()));
}

// One slice and one level with a depth of 1. The values go on unchecked, as CopyTextureImpl tests
// them against both textures.
void GfxDeviceMetal::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height, TextureID destination,
                                       int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    const MetalCopyOperands operands = MakeCopyOperands(source, destination);
    if (operands.source == nullptr)
        return CloseRenderEncoder();
    CopyTextureImpl(operands, sourceElement, sourceMip, x, y, destinationElement, destinationMip, destinationX, destinationY, 1, 1, width, height, 1);
}

// Does nothing for an unknown id, a record without a texture, or one whose samplerKey[5] has its
// lowest bit clear. The render encoder is closed only after these tests, so such calls don't split
// the pass.
void GfxDeviceMetal::GenerateMips(TextureID texture)
{
    const MetalTextureRecord* record = GetMetalTextureRecord(texture);
    if (record == nullptr || record->texture == nullptr || (record->samplerKey[5] & 1) == 0)
        return;
    CloseRenderEncoder();
    if (MTLBlitCommandEncoder* encoder = GetBlitEncoder())
    {
        encoder->generateMipmapsForTexture(record->texture);
        encoder->endEncoding();
    }
}

// No pixels are copied: both surfaces end up holding the same texture, each with its own
// reference.
void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    // The pass that drew the source resolved it as it ended: the destination takes that texture.
    const RenderSurfaceMetal* from = static_cast<const RenderSurfaceMetal*>(source);
    RenderSurfaceMetal* to = static_cast<RenderSurfaceMetal*>(destination);
    if (from == nullptr || to == nullptr)
        return;
    MTLTexture* texture = from->resolveTexture != nullptr ? from->resolveTexture : from->texture;
    if (texture == nullptr || texture == to->texture)
        return;
    // The new reference is taken before the old texture is let go, so the shared texture can't
    // lose its last owner in between. Returning early when both are already equal avoids needless
    // reference changes.
    Retain(texture);
    Release(to->texture);
    to->texture = texture;
    // The id still maps to the texture just released, so it is registered again with the new one.
    if (to->textureID != 0)
        RegisterTexture(to->textureID, texture);
}

// Ignores the source argument and reads the depth surface bound in m_Targets. The copy spans that
// texture's whole first level, so the destination must be at least as large and have a compatible
// format and sample count.
void GfxDeviceMetal::ResolveDepthSurface(RenderSurfaceBase*, RenderSurfaceBase* destination)
{
    CloseRenderEncoder();
    const RenderSurfaceMetal* depth = static_cast<const RenderSurfaceMetal*>(m_Targets.depth);
    RenderSurfaceMetal* to = static_cast<RenderSurfaceMetal*>(destination);
    if (depth == nullptr || depth->texture == nullptr || to == nullptr || to->texture == nullptr)
        return;
    if (MTLBlitCommandEncoder* encoder = GetBlitEncoder())
    {
        encoder->copyFromTexture(depth->texture, 0, 0, MTLOrigin{0, 0, 0}, MTLSize{depth->texture->width(), depth->texture->height(), 1}, to->texture, 0,
                                 0, MTLOrigin{0, 0, 0});
        encoder->endEncoding();
    }
}

namespace
{
// The name, with " MSAA" for a multisampled texture.
std::string SampledName(const MTLTexture& texture, const char* name)
{
    return std::string(name) + (texture.sampleCount() > 1 ? " MSAA" : "");
}

// Builds on the label already set, so the caller must name the main texture first. "Shadow" on a
// multisampled texture gives "Shadow MSAA" and then "Shadow MSAA resolved".
void LabelResolved(MTLTexture* resolved, const MTLTexture* labelled)
{
    if (resolved != nullptr && labelled != nullptr)
        resolved->setLabel(labelled->label() + " resolved");
}
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    MetalTextureRecord* record = GetMetalTextureRecord(texture);
    if (record == nullptr || record->texture == nullptr || name == nullptr)
        return;
    record->texture->setLabel(SampledName(*record->texture, name));
    // When both pointers name one texture, null is passed; otherwise the label just set would be
    // replaced by the one with " resolved" added.
    LabelResolved(record->resolvedTexture != record->texture ? record->resolvedTexture : nullptr, record->texture);
}

// The base class gets the name even when the surface has no texture to label. Colour surfaces have
// one resolve texture, while depth surfaces may have separate stencil and resolve textures, each
// optional.
void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    GfxDeviceMetalBase::SetRenderSurfaceName(surface, name);
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    if (s == nullptr || name == nullptr || s->texture == nullptr)
        return;
    s->texture->setLabel(SampledName(*s->texture, name));
    if (s->isColor != 0)
    {
        LabelResolved(s->resolveTexture, s->texture);
        return;
    }
    // Labelled before the resolve textures, because the stencil one takes its name from this
    // label.
    if (s->stencilTexture != nullptr)
        s->stencilTexture->setLabel(SampledName(*s->stencilTexture, name));
    LabelResolved(s->depthResolveTexture, s->texture);
    LabelResolved(s->stencilResolveTexture, s->stencilTexture);
}

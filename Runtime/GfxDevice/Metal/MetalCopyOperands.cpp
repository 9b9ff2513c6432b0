/*
 * Works out which two textures a copy uses and whether a blit can do it. MakeCopyOperands picks
 * one of three routes: equal formats blit directly, a colour-renderable destination is drawn into,
 * and any other goes through a view in the source's format. The result owns one reference to each
 * texture and can be moved but not copied, so each reference is released once.
 */
#include "Runtime/GfxDevice/Metal/MetalCopyOperands.h"
#include <algorithm>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalFormats.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/Shaders/GraphicsCaps.h"

using namespace metalsw;

namespace
{
// The slices of a texture as a copy counts them: the array length of arrays, 6 for a cube, else 1.
int CopySlicesOf(const MTLTexture& texture)
{
    switch (texture.textureType())
    {
    case MTLTextureType1DArray:
    case MTLTextureType2DArray: return int(texture.arrayLength());
    case MTLTextureTypeCube: return 6;
    default: return 1;
    }
}
}  // namespace

// The pointers are taken without a new Retain, and the other object is nulled so that its
// destructor does not release them too.
MetalCopyOperands::MetalCopyOperands(MetalCopyOperands&& other) noexcept
    : source(other.source), destination(other.destination), sourceSlices(other.sourceSlices), destinationSlices(other.destinationSlices),
      mipLevels(other.mipLevels), blockSize(other.blockSize), canBlit(other.canBlit), viewFailed(other.viewFailed)
{
    other.source = other.destination = nullptr;
}

MetalCopyOperands& MetalCopyOperands::operator=(MetalCopyOperands&& other) noexcept
{
    // Without this test a self-move would release both textures and then null the pointers.
    if (this != &other)
    {
        Release(source);
        Release(destination);
        source = other.source;
        destination = other.destination;
        other.source = other.destination = nullptr;
        sourceSlices = other.sourceSlices;
        destinationSlices = other.destinationSlices;
        mipLevels = other.mipLevels;
        blockSize = other.blockSize;
        canBlit = other.canBlit;
        viewFailed = other.viewFailed;
    }
    return *this;
}

MetalCopyOperands::~MetalCopyOperands()
{
    Release(source);
    Release(destination);
}

MetalCopyOperands MakeCopyOperands(TextureID sourceId, TextureID destinationId, uint32_t flags)
{
    MetalCopyOperands operands;
    const MetalTextureRecord* source = GetMetalTextureRecord(sourceId);
    const MetalTextureRecord* destination = GetMetalTextureRecord(destinationId);
    if (source == nullptr || destination == nullptr)
        return operands;
    // Only the source is swapped for its resolved copy; the destination is the record's own
    // texture even when it has a resolved one.
    MTLTexture* from = source->resolvedTexture != nullptr ? source->resolvedTexture : source->texture;
    MTLTexture* to = destination->texture;
    if (from == nullptr || to == nullptr)
        return operands;
    // Retained because the destructor releases it; the records keep their own references.
    operands.source = Retain(from);
    operands.sourceSlices = CopySlicesOf(*from);
    operands.destinationSlices = CopySlicesOf(*to);
    // With 10 levels in the source and 8 in the destination, 8 are copied.
    operands.mipLevels = int(std::min(from->mipmapLevelCount(), to->mipmapLevelCount()));
    operands.blockSize = int(PixelFormatBlockWidth(from->pixelFormat()));
    // Stays true on every route below except drawing.
    operands.canBlit = true;
    if (from->pixelFormat() == to->pixelFormat())
    {
        operands.destination = Retain(to);
        return operands;
    }
    if (IsColorRenderablePixelFormat(to->pixelFormat()) && (flags & kMetalCopyViewAlways) == 0)
    {
        // Drawn into rather than blitted.
        operands.canBlit = false;
        operands.destination = Retain(to);
        return operands;
    }
    // The destination read in the source's format, so that a blit copies the bytes. The layer
    // counts a cube's faces and a cube array's as slices: a view takes all of them.
    MTLTexture* view;
    if (GraphicsCaps::Instance().metalHasTextureViews)
    {
        // The view takes the shape of whichever side has enough slices. For a plain 2D source (1)
        // and a 2D array of 6, the destination covers, so the view is an array of all 6.
        const bool destinationCovers = operands.destinationSlices >= operands.sourceSlices;
        const MTLTextureType type = destinationCovers ? to->textureType() : from->textureType();
        const NSUInteger slices = destinationCovers ? to->sliceCount() : from->sliceCount();
        view = to->newTextureViewWithPixelFormat(from->pixelFormat(), type, NSMakeRange(0, NSUInteger(operands.mipLevels)), NSMakeRange(0, slices));
    }
    else
        view = to->newTextureViewWithPixelFormat(from->pixelFormat());
    // Unlike the two routes above there is no Retain here: a "new" method already returns an owned
    // reference.
    operands.destination = view;  // the new reference
    // canBlit is still true after a failure, so a caller has to look at viewFailed or the null
    // destination before blitting.
    operands.viewFailed = view == nullptr;
    // Counted again because the view may have the source's type rather than the destination's.
    if (view != nullptr)
        operands.destinationSlices = CopySlicesOf(*view);
    return operands;
}

#include "Runtime/GfxDevice/Metal/MetalCopyOperands.h"
#include <algorithm>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalFormats.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"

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

MetalCopyOperands MakeCopyOperands(TextureID sourceId, TextureID destinationId)
{
    MetalCopyOperands operands;
    const MetalTextureRecord* source = GetMetalTextureRecord(sourceId);
    const MetalTextureRecord* destination = GetMetalTextureRecord(destinationId);
    if (source == nullptr || destination == nullptr)
        return operands;
    operands.source = source->resolvedTexture != nullptr ? source->resolvedTexture : source->texture;
    operands.destination = destination->texture;
    if (operands.source == nullptr || operands.destination == nullptr)
        return MetalCopyOperands();
    operands.sourceSlices = CopySlicesOf(*operands.source);
    operands.destinationSlices = CopySlicesOf(*operands.destination);
    operands.mipLevels = int(std::min(operands.source->mipmapLevelCount(), operands.destination->mipmapLevelCount()));
    operands.blockSize = int(PixelFormatBlockWidth(operands.source->pixelFormat()));
    // Between formats a blit copies only by reinterpreting the destination, which needs a
    // texture view; a colour-renderable destination is drawn into instead.
    operands.canBlit = operands.source->pixelFormat() == operands.destination->pixelFormat();
    operands.viewNeeded = !operands.canBlit && !IsColorRenderablePixelFormat(operands.destination->pixelFormat());
    return operands;
}


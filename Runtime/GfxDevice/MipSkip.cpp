/*
 * Works out how many top mip levels an upload drops, moving a byte offset and the sizes past them,
 * and picks the format for CPU decoding. The pointer form runs the offset form from 0 and adds the
 * result to its data.
 */
#include "Runtime/GfxDevice/MipSkip.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
void SkipOneLevel(int32_t textureFormat, uint64_t& dataOffset, int& width, int& height)
{
    // The level's bytes are counted before its sizes are halved.
    dataOffset += ComputeImageByteSize(width, height, textureFormat);
    width = width / 2 > 0 ? width / 2 : 1;
    height = height / 2 > 0 ? height / 2 : 1;
}
}

int32_t GetDecompressionFormat(int32_t compressedFormat)
{
    constexpr int32_t kBC6H = 24, kRGBAHalf = 17, kRGBA32 = 4;
    constexpr int32_t kRGBA16SFloat = 48;
    constexpr int kSampleUsage = 0;
    if (compressedFormat == kBC6H && GraphicsCaps::Instance().IsFormatSupported(kRGBA16SFloat, kSampleUsage))
        return kRGBAHalf;
    return kRGBA32;
}

bool ComputeMipSkip(int requestedSkip, int32_t textureFormat, int mipCount, uint64_t& dataOffset, int& width, int& height,
                    int& skippedLevels, int extraReduction)
{
    int skip = requestedSkip;
    while (skip > 0)
    {
        // Shifts past the width of int would be undefined; such a skip leaves nothing of 8 pixels.
        if (skip < 31 && (width >> skip) >= 8 && (height >> skip) >= 8)
        {
            // Reached once both sides keep 8 pixels: 64 x 16 with a request of 3 fails at 3 and 2
            // and stops at 1, giving 32 x 8. The extra reduction then lowers the skip, and a
            // negative result becomes 0 below.
            skip -= extraReduction;
            break;
        }
        --skip;
    }
    const int lastLevel = mipCount > 1 ? mipCount - 1 : 0;
    skippedLevels = skip < 0 ? 0 : (skip < lastLevel ? skip : lastLevel);
    for (int level = 0; level < skippedLevels; ++level)
        SkipOneLevel(textureFormat, dataOffset, width, height);
    const int maxSize = GraphicsCaps::Instance().maxTextureSize;
    // The device limit outranks the 8-pixel rule, but the last level is kept even if still too
    // large.
    while (skippedLevels < lastLevel && (width > maxSize || height > maxSize))
    {
        SkipOneLevel(textureFormat, dataOffset, width, height);
        ++skippedLevels;
    }
    return width <= maxSize && height <= maxSize;
}

bool SkipMipLevelsForUpload(int requestedSkip, int32_t textureFormat, int mipCount, const uint8_t*& data, int& width, int& height,
                            int& skippedLevels, int extraReduction)
{
    uint64_t offset = 0;
    const bool fits = ComputeMipSkip(requestedSkip, textureFormat, mipCount, offset, width, height, skippedLevels, extraReduction);
    data += offset;
    return fits;
}

/*
 * Turns one described 2D mip chain into a single device upload. Bytes, format, size and mip count
 * pass through decompression, level skipping and the choice of graphics format, each step working
 * on locals that an earlier one may have changed, so the order matters.
 */
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MipSkip.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
constexpr uint32_t kUploadFlagCrunched = 1u << 2;
const uint8_t kFallbackTexel[4] = {255, 128, 128, 255};
}

bool UploadTexture2DData(const TextureUploadDesc& desc)
{
    const uint8_t* data = desc.data;
    uint64_t dataSize = desc.dataSize;
    int32_t format = desc.format;
    uint32_t uploadFlags = desc.uploadFlags;
    dynamic_array<uint8_t> decrunched(kMemTempAlloc);
    if (IsCompressedCrunchTextureFormat(format) || (uploadFlags & kUploadFlagCrunched) != 0)
    {
        if (data == nullptr)
            return false;
        ZELKO_FAIL_IF(!DecrunchTextureData(data, dataSize, format, desc.mipCount, desc.width, desc.height, 1, decrunched), false,
                      "Failed to decompress Crunch texture data (size %dx%d format %d mips %d)", desc.width, desc.height, int(format),
                      desc.mipCount);
        // Points into decrunched, which is declared at function level so that the bytes outlive
        // the device call.
        data = decrunched.data();
        uploadFlags &= ~1u;
    }

    int width = desc.width;
    int height = desc.height;
    int mipCount = desc.mipCount;
    uint64_t offset = 0;
    int skipped = 0;
    // At least the smallest level stays: with 3 levels, a skip of 5 becomes 2.
    const int requested = desc.mipSkip < mipCount - 1 ? desc.mipSkip : mipCount - 1;
    if (!ComputeMipSkip(requested, format, mipCount, offset, width, height, skipped, desc.mipSkipReduction))
    {
        // All of these are replaced together, as the real chain's offset, size and format mean
        // nothing for a single texel.
        data = kFallbackTexel;
        dataSize = sizeof(kFallbackTexel);
        offset = 0;
        format = 5;
        width = height = mipCount = 1;
        skipped = 0;
    }
    int32_t graphicsFormat = GetGraphicsFormatForTextureFormat(format, desc.colorSpace != 0);
    if (desc.colorSpace != 0 && graphicsFormat == 0)
        graphicsFormat = GetGraphicsFormatForTextureFormat(format, false);
    GfxDevice& device = desc.device != nullptr ? *desc.device : GetGfxDevice();
    // The size is unsigned, so an offset past the end is passed as 0 bytes instead of wrapping
    // round.
    device.UploadTexture2D(TextureID(desc.textureID), 2, graphicsFormat, data != nullptr ? data + offset : nullptr,
                           size_t(dataSize > offset ? dataSize - offset : 0), width, height, mipCount - skipped, uploadFlags);
    return true;
}

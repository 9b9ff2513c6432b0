#pragma once
#include <cstdint>

class GfxDevice;

// One 2D image chain to upload: its handle, bytes (level after level), mip-0 size, mip count and
// texture format, with what the device is told besides.
struct TextureUploadDesc
{
    uint32_t textureID = 0;
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    int width = 0;
    int height = 0;
    int mipCount = 1;
    int32_t format = 0;
    int32_t forcedFallbackFormat = 4;
    // Bit 0 a whole texture, bit 1 readable, bit 2 crunched data, bit 3 the creation's own bit.
    uint32_t uploadFlags = 0;
    int usageMode = 0;
    int colorSpace = 0;
    // Top levels to leave out (normally the master texture limit).
    int mipSkip = 0;
    GfxDevice* device = nullptr;
    // Levels the requested skip gives back once it found a top level of 8 pixels or more.
    uint8_t mipSkipReduction = 0;
    bool downscaleFallback = false;
};

// Uploads the chain with its graphics format (the sRGB one when asked and there is one): crunched
// data decompressed first (false, with an error, when there is none or it fails), the requested
// top levels and those larger than the device takes skipped, and a 1 x 1 texel {255, 128, 128,
// 255} in its place when no level fits. Main thread.
bool UploadTexture2DData(const TextureUploadDesc& desc);

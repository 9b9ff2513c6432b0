// Textures that scripts fill with pixel writes and the PNG files encoded from them keep the bytes
// they had before the blitter's kernels replaced its pixel-by-pixel road: the digests below were
// taken from that road's build.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"

namespace
{
// XORs a byte in before each multiplication, so the order of the bytes counts as well as their
// values. The unsigned product wraps modulo 2^64, and a size of 0 returns the starting value.
uint64_t Digest(const uint8_t* bytes, size_t size)
{
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}
}

TEST(TextureBytes, PixelWritesUploadsAndEncodedFilesKeepTheirBytes)
{
    // RGBA32 and ARGB32 have different pixel digests but share one PNG digest: their bytes in
    // memory differ, yet the encoded file must not.
    struct
    {
        int32_t format;
        uint64_t pixels, png;
    } cases[] = {
        {kTexFormatAlpha8, 0x7bb35c8a5e5c07a5ull, 0x92a936f8e9fcad80ull},
        {kTexFormatRGB24, 0xa79e2212a087c617ull, 0x5ce56284cb15de43ull},
        {kTexFormatRGBA32, 0xebe7f999fa60c3bdull, 0x0c1769ad57017ef6ull},
        {kTexFormatARGB32, 0x41d4b20e9820e2e5ull, 0x0c1769ad57017ef6ull},
    };
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    std::vector<ColorRGBAf> colors;
    // Row by row, 960 colours. Dividing by 39 and 23 makes the last column and row reach exactly
    // 1.0; alpha cycles through 0, 0.25, 0.5, 0.75 and 1.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            colors.push_back(ColorRGBAf(float(x) / 39.0f, float(y) / 23.0f, float((x * 7 + y * 3) % 17) / 16.0f, float((x + y) % 5) / 4.0f));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        Texture2D* texture = CreateObject<Texture2D>();
        ASSERT_TRUE(texture->ValidateAndAllocate(40, 24, c.format, 0, 1, -1));
        texture->SetPixels(0, 0, 40, 24, colors.data(), int(colors.size()), 0, 0);
        texture->Apply(false, false);
        const uint64_t pixels = Digest(texture->GetImageData(), texture->GetImageDataSize());
        const RecordingGfxDevice::Texture* uploaded = device.GetTexture(TextureID(texture->GetTextureID()));
        ASSERT_NE(uploaded, nullptr);
        // Compared with the digest just computed, not the table, so a wrong upload shows up
        // separately from wrong pixel writes.
        EXPECT_EQ(Digest(uploaded->bytes.data(), uploaded->bytes.size()), pixels) << "the upload carries the pixels";
        dynamic_array<uint8_t> png(kMemTempAlloc);
        ASSERT_TRUE(EncodeTexture(*texture, png, kImageEncodingPNG, 0));
        const uint64_t file = Digest(png.data(), png.size());
        // A mismatch prints the digest obtained in hex, in the form the table uses.
        EXPECT_EQ(pixels, c.pixels) << std::hex << "0x" << pixels;
        EXPECT_EQ(file, c.png) << std::hex << "0x" << file;
        DeleteObject(texture);
    }
}

/*
 * Exercises the texture cache without a device, on a Mesa GL device and under Metal, and judges it
 * by returned handles, pixel bytes and captured log lines. The picture tests fill a pixel buffer
 * with a known pattern, make a texture from it, then have ReadBackCVTextureCacheTexture bring the
 * texture's bytes back into that same buffer. Textures, pixel buffers and the cache have separate
 * release calls, and the tests release the cache after everything made from it.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Classes/Zelko/CVTextureCache.h"
#include "Platform/Metal/MetalLayer.h"
#include "PlatformDependent/dEviruVuzido/MetalHelper.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// A pixel buffer whose every byte tells its place: B, G, R of pixel (x, y) and an alpha of 200.
CVTexturePixelBuffer* PatternBuffer(uint32_t width, uint32_t height)
{
    // The caller owns the buffer and gives it back with ReleasePixelBufferForTextureCache; a
    // refused size comes out as nullptr.
    CVTexturePixelBuffer* buffer = CreatePixelBufferForTextureCache(width, height);
    if (buffer == nullptr)
        return nullptr;
    mediasw::CVPixelBuffer& image = *buffer->buffer;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            // Rows lie bytesPerRow apart, which may be more than width * 4, so the row offset must
            // not be worked out from the width.
            uint8_t* pixel = image.baseAddress() + y * image.bytesPerRow() + x * 4;
            pixel[0] = uint8_t(10 + x);
            pixel[1] = uint8_t(100 + y);
            // The cast keeps the low eight bits: at x = 20, y = 2 the sum 322 is stored as 66. The
            // first two channels start at 10 and 100, so swapped channels show up as wrong values.
            pixel[2] = uint8_t(x * 16 + y);
            pixel[3] = 200;
        }
    return buffer;
}

bool SamePictures(const mediasw::CVPixelBuffer& a, const mediasw::CVPixelBuffer& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    // Compares width * 4 bytes of each row and leaves the padding out, since its content is no
    // part of the picture and the two buffers may pad differently.
    for (uint32_t y = 0; y < a.height(); ++y)
        if (memcmp(a.baseAddress() + y * a.bytesPerRow(), b.baseAddress() + y * b.bytesPerRow(), size_t(a.width()) * 4u) != 0)
            return false;
    return true;
}
}

TEST(CVTextureCache, WithoutADeviceNoCacheIsMadeAndTheReadableTargetStillHandsOutItsBuffer)
{
    LogCapture log;
    EXPECT_EQ(CreateCVTextureCache(), nullptr);
    EXPECT_EQ(log.CountLines("Error at CVOpenGLESTextureCacheCreate: -6663"), 1);
    CVTexturePixelBuffer* buffer = nullptr;
    EXPECT_EQ(CreateReadableRTFromCVTextureCache(nullptr, 4, 2, &buffer), nullptr);
    EXPECT_EQ(log.CountLines("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661"), 1);
    ASSERT_NE(buffer, nullptr) << "the pixel buffer comes out even though the texture does not";
    EXPECT_EQ(buffer->buffer->width(), 4u);
    EXPECT_EQ(buffer->buffer->pixelFormatType(), 0x42475241u);
    EXPECT_EQ(buffer->buffer->baseAddress()[4 * 2 * 4 - 1], 0) << "a new target's buffer is cleared";
    ReleasePixelBufferForTextureCache(buffer);
    EXPECT_EQ(CreatePixelBufferForTextureCache(0, 5), nullptr);
    // 2^20 by 2^20 pixels of four bytes are 2^42 bytes, a product that wraps to 0 in 32 bits, so
    // the size has to be refused before it is used for an allocation.
    EXPECT_EQ(CreatePixelBufferForTextureCache(1u << 20, 1u << 20), nullptr) << "a size no screen has is refused";
    ReleasePixelBufferForTextureCache(nullptr);
    EXPECT_FALSE(ReadBackCVTextureCacheTexture(nullptr));
}

TEST(CVTextureCache, TheTextureOfTheOtherAPIIsAProgrammingError)
{
    LogCapture log;
    ZelkoSetSelectedRenderingAPIForTests(kZelkoApiOpenGLES3);
    // The general getter accepts a null texture and logs nothing; the two getters tied to an API
    // log their failed condition, so the entries below grow from none to one to two.
    EXPECT_EQ(GetTextureFromCVTextureCache(nullptr), 0u);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(GetMetalTextureFromCVTextureCache(nullptr), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "ZelkoSelectedRenderingAPI() == apiMetal");
    ZelkoSetSelectedRenderingAPIForTests(kZelkoApiMetal);
    GetGLTextureFromCVTextureCache(nullptr);
    // Set back before the ASSERT below, which leaves the test at once when it fails and would
    // otherwise pass the Metal selection on to later tests.
    ZelkoSetSelectedRenderingAPIForTests(-1);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[1].message, "ZelkoSelectedRenderingAPI() != apiMetal");
}

TEST(CVTextureCache, OnMesaAGLTextureHoldsItsBufferAndItsNameIsWidenedNeverAPointer)
{
    MesaDevice mesa;
    ASSERT_NE(mesa.device, nullptr);
    CVTextureCache* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    CVTexturePixelBuffer* pattern = PatternBuffer(37, 5);
    ASSERT_NE(pattern, nullptr);
    {
        LogCapture log;
        EXPECT_EQ(CreateTextureFromCVTextureCache(cache, pattern->buffer, 36, 5), nullptr) << "a size other than the image's";
        EXPECT_EQ(log.CountLines("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661"), 1);
    }
    CVTextureCacheTexture* texture = CreateTextureFromCVTextureCache(cache, pattern->buffer, 37, 5);
    ASSERT_NE(texture, nullptr);
    const uint32_t name = GetGLTextureFromCVTextureCache(texture);
    EXPECT_NE(name, 0u);
    EXPECT_EQ(GetTextureFromCVTextureCache(texture), uintptr_t(name));
    EXPECT_EQ(GetMetalTextureFromCVTextureCache(nullptr), nullptr);
    // Drops whatever was logged so far, so the empty-log check at the end speaks for the read
    // back, the flush, the readable target and the releases.
    mesa.log.Clear();

    // What GL holds comes back unchanged into a second buffer read through the same texture: the
    // round trip proves the upload's channel order and rows (the buffer's rows are padded).
    CVTexturePixelBuffer* copy = PatternBuffer(37, 5);
    // The read back writes into the buffer the texture was made from; copy is a freshly computed
    // pattern that serves as the reference.
    mediasw::CVPixelBufferRef original = pattern->buffer;
    // Without this the pattern would still be in the buffer, and the comparison would pass even if
    // the read back wrote nothing.
    memset(original->baseAddress(), 0, original->dataSize());
    ASSERT_TRUE(ReadBackCVTextureCacheTexture(texture));
    EXPECT_TRUE(SamePictures(*original, *copy->buffer));
    FlushCVTextureCache(cache);
    ReleaseCVTextureCacheTexture(texture);
    ReleasePixelBufferForTextureCache(copy);
    ReleasePixelBufferForTextureCache(pattern);

    // The call yields two objects, the texture as its result and the pixel buffer through the last
    // argument, and each needs its own release.
    CVTexturePixelBuffer* readable = nullptr;
    CVTextureCacheTexture* target = CreateReadableRTFromCVTextureCache(cache, 16, 8, &readable);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(readable, nullptr);
    EXPECT_EQ(readable->buffer->width(), 16u);
    ReleaseCVTextureCacheTexture(target);
    ReleasePixelBufferForTextureCache(readable);
    ReleaseCVTextureCache(cache);
    EXPECT_TRUE(mesa.log.Entries().empty());
}

TEST(CVTextureCache, UnderMetalTheCacheTexturesBytesAreThePixelBuffers)
{
    ASSERT_TRUE(ZelkoCreateMetalDevice());
    SelectedAPIScope api(kZelkoApiMetal);
    metalsw::NSAutoreleasePool pool;
    CVTextureCache* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    CVTexturePixelBuffer* pattern = PatternBuffer(21, 3);
    CVTextureCacheTexture* texture = CreateTextureFromCVTextureCache(cache, pattern->buffer, 21, 3);
    ASSERT_NE(texture, nullptr);
    metalsw::MTLTexture* metal = GetMetalTextureFromCVTextureCache(texture);
    ASSERT_NE(metal, nullptr);
    EXPECT_EQ(GetTextureFromCVTextureCache(texture), reinterpret_cast<uintptr_t>(metal));
    EXPECT_EQ(metal->pixelFormat(), metalsw::MTLPixelFormatBGRA8Unorm);
    const mediasw::CVPixelBuffer& image = *pattern->buffer;
    // The texture's rows are packed at 21 * 4 = 84 bytes, so row 2 starts at byte 168, while the
    // buffer's rows are stepped by bytesPerRow.
    for (uint32_t y = 0; y < 3; ++y)
        EXPECT_EQ(memcmp(metal->imageBytes(0, 0) + y * 21 * 4, image.baseAddress() + y * image.bytesPerRow(), 21 * 4), 0) << y;

    // Drawn bytes go back to the buffer.
    metal->imageBytes(0, 0)[5] = 77;
    ASSERT_TRUE(ReadBackCVTextureCacheTexture(texture));
    // Byte 5 is the second channel of pixel (1, 0), which the pattern set to 100, so 77 can come
    // only from the read back.
    EXPECT_EQ(image.baseAddress()[5], 77);
    ReleaseCVTextureCacheTexture(texture);
    ReleasePixelBufferForTextureCache(pattern);
    ReleaseCVTextureCache(cache);
}

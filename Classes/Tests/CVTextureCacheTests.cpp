#include <gtest/gtest.h>
#include "Classes/Zelko/CVTextureCache.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

TEST(CVTextureCache, CachesAreUnsupportedAndSayItWithThePlatformsTexts)
{
    LogCapture log;
    EXPECT_EQ(CreateCVTextureCache(), nullptr);
    EXPECT_EQ(log.CountLines("Error at CVOpenGLESTextureCacheCreate: -6663"), 1);
    CVTexturePixelBuffer* buffer = nullptr;
    EXPECT_EQ(CreateReadableRTFromCVTextureCache(nullptr, 4, 2, &buffer), nullptr);
    EXPECT_EQ(log.CountLines("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6663"), 1);
    ASSERT_NE(buffer, nullptr) << "the pixel buffer comes out even though the texture does not";
    EXPECT_EQ(buffer->width, 4u);
    EXPECT_EQ(buffer->bytesPerRow, 16u);
    EXPECT_EQ(buffer->pixelFormat, 0x42475241u);
    buffer->pixels[4 * 2 * 4 - 1] = 9;
    ReleasePixelBufferForTextureCache(buffer);
    EXPECT_EQ(CreatePixelBufferForTextureCache(0, 5), nullptr);
    EXPECT_EQ(CreatePixelBufferForTextureCache(1u << 20, 1u << 20), nullptr) << "a size no screen has is refused";
    ReleasePixelBufferForTextureCache(nullptr);
}

TEST(CVTextureCache, TheTextureOfTheOtherAPIIsAProgrammingError)
{
    LogCapture log;
    ZelkoSetSelectedRenderingAPIForTests(kZelkoApiOpenGLES3);
    EXPECT_EQ(GetTextureFromCVTextureCache(nullptr), 0u);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(GetMetalTextureFromCVTextureCache(nullptr), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "ZelkoSelectedRenderingAPI() == apiMetal");
    ZelkoSetSelectedRenderingAPIForTests(kZelkoApiMetal);
    GetGLTextureFromCVTextureCache(nullptr);
    ZelkoSetSelectedRenderingAPIForTests(-1);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[1].message, "ZelkoSelectedRenderingAPI() != apiMetal");
}

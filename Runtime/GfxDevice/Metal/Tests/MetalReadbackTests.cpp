#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

// Reads of rendered pixels: rows counted from the bottom of a surface (from the top of a render
// texture drawn with the inverted projection), channels converted into the caller's image, the
// next pass loading what was read; the refusals of regions outside either side, of memoryless and
// framebuffer-only sources; grabs into render textures of the same and of another format.
namespace
{
using namespace metalsw;

constexpr int kWidth = 8, kHeight = 4;

class MetalReadback : public MetalDeviceFixture
{
protected:
    void SetUp() override
    {
        MetalDeviceFixture::SetUp();
        device->BeginFrame();
    }
    void TearDown() override
    {
        if (device != nullptr && target != nullptr)
            DestroyTarget(target);
        MetalDeviceFixture::TearDown();
    }
    // A BGRA8 render texture whose Metal row m, column x holds (b, g, r, a) = (x, m, 10 + x + m, 200).
    void MakeTarget(int renderTextureFormat = 0, uint32_t flags = 0)
    {
        target = device->CreateRenderColorSurface(TextureID(), kWidth, kHeight, 1, 1, renderTextureFormat, 0, flags);
        ASSERT_NE(target, nullptr);
        // A new render texture clears in its first pass: that pass runs before the bytes go in.
        device->SetRenderTargets(SetupOf(target));
        ASSERT_NE(device->EnsureRenderEncoder(), nullptr);
        device->Commit(2);
        device->BeginCommandBuffer();
        MTLTexture* texture = static_cast<RenderSurfaceMetal*>(target)->texture;
        if (texture != nullptr && texture->pixelFormat() == MTLPixelFormatBGRA8Unorm)
        {
            std::vector<uint8_t> bytes;
            for (int m = 0; m < kHeight; ++m)
                for (int x = 0; x < kWidth; ++x)
                    bytes.insert(bytes.end(), {uint8_t(x), uint8_t(m), uint8_t(10 + x + m), 200});
            texture->replaceRegion(MTLRegionMake2D(0, 0, kWidth, kHeight), 0, bytes.data(), kWidth * 4);
        }
    }

    RenderSurfaceBase* target = nullptr;
};

// What pixel (x, Metal row m) reads as in an RGBA32 image.
std::vector<int> RGBAOf(int x, int m)
{
    return {10 + x + m, m, x, 200};
}

std::vector<int> PixelOf(const ImageView& image, int x, int y)
{
    const uint8_t* p = image.GetRow(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}
}

TEST_F(MetalReadback, AReadConvertsChannelsAndCountsRowsFromTheBottomUnlessTheProjectionIsInverted)
{
    MakeTarget();
    OwnedImage image(kWidth, kHeight, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadPixels(&image, 0, 0, kWidth, kHeight, 0, 0));
    // Image rows run from the bottom: image row 0 is the bottom Metal row.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(PixelOf(image, x, y), RGBAOf(x, kHeight - 1 - y)) << x << ", " << y;
    EXPECT_FALSE(device->IsRenderEncoderOpen());
    // The pass opened after the read keeps what was read.
    EXPECT_EQ(device->GetCurrentTargets().colorLoadAction[0], kGfxLoadActionLoad);
    ASSERT_NE(device->EnsureRenderEncoder(), nullptr);
    EXPECT_EQ(device->GetCommandBuffer()->renderPasses().back()->descriptor->colorAttachments(0)->loadAction, MTLLoadActionLoad);

    // One pixel at y = 0: the bottom row, or with the inverted projection Metal row 0; placed at
    // (3, 2) of the image, the rest of it untouched.
    struct Case
    {
        bool inverted;
        int metalRow;
    };
    for (const Case c : {Case{false, kHeight - 1}, Case{true, 0}})
    {
        SCOPED_TRACE(c.inverted ? "inverted" : "upright");
        device->SetInvertProjectionMatrix(c.inverted);
        OwnedImage one(kWidth, kHeight, kTexFormatRGBA32);
        memset(one.GetData(), 7, size_t(one.GetPitch()) * kHeight);
        ASSERT_TRUE(device->ReadPixels(&one, 5, 0, 1, 1, 3, 2));
        EXPECT_EQ(PixelOf(one, 3, 2), RGBAOf(5, c.metalRow));
        EXPECT_EQ(PixelOf(one, 2, 2), (std::vector<int>{7, 7, 7, 7}));
        EXPECT_EQ(PixelOf(one, 3, 1), (std::vector<int>{7, 7, 7, 7}));
    }
    device->SetInvertProjectionMatrix(false);
}

TEST_F(MetalReadback, RegionsOutsideEitherSideAndUnreadableSourcesAreRefused)
{
    MakeTarget();
    OwnedImage image(kWidth, kHeight, kTexFormatRGBA32);
    memset(image.GetData(), 7, size_t(image.GetPitch()) * kHeight);
    struct Case
    {
        int x, y, width, height, destinationX, destinationY;
        const char* message;
    };
    const Case cases[] = {
        {1, 0, kWidth, 1, 0, 0, "Reading pixels out of bounds of the current active render texture"},
        {0, 1, 1, kHeight, 0, 0, "Reading pixels out of bounds of the current active render texture"},
        // Sums that wrap in 32 bits.
        {1, 0, INT_MAX, 1, 0, 0, "Reading pixels out of bounds of the current active render texture"},
        {-1, 0, 1, 1, 0, 0, "Reading pixels out of bounds of the current active render texture"},
        {0, 0, 2, 2, kWidth - 1, 0, "do not fit the destination image"},
        {0, 0, 1, 1, 0, INT_MAX, "do not fit the destination image"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(device->ReadPixels(&image, c.x, c.y, c.width, c.height, c.destinationX, c.destinationY));
        EXPECT_EQ(log.CountLines(c.message), 1) << c.x << " " << c.width << " " << c.destinationX << ": " << log.Text();
    }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(PixelOf(image, x, y), (std::vector<int>{7, 7, 7, 7}));
    {
        LogCapture log;
        EXPECT_FALSE(device->ReadbackImage(0, 0, 65, 1, image.GetData()));
        EXPECT_EQ(log.CountLines("lies outside the back buffer"), 1);
    }

    // A memoryless source: false, silently.
    DestroyTarget(target);
    MakeTarget(0, kSurfaceCreateMemoryless);
    {
        LogCapture log;
        EXPECT_FALSE(device->ReadPixels(&image, 0, 0, 1, 1, 0, 0));
        EXPECT_EQ(log.Entries().size(), 0u);
    }

    // The display's drawable is framebuffer-only: the read is refused, the image untouched.
    device->SetBackBufferActive();
    device->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    ASSERT_NE(device->EnsureRenderEncoder(), nullptr);
    LogCapture log;
    EXPECT_FALSE(device->ReadPixels(&image, 0, 0, 2, 2, 0, 0));
    EXPECT_EQ(log.CountLines("Metal: Cannot read pixels from restricted buffer. Uncheck 'Metal Restricted backbuffer Use' in PlayerSettings."), 1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(PixelOf(image, x, y), (std::vector<int>{7, 7, 7, 7}));
}

TEST_F(MetalReadback, AGrabCopiesTheRegionIntoARenderTextureOfItsOwnOrAnotherFormat)
{
    MakeTarget();
    // Rows (1, 2) from the bottom, columns 2-5: Metal rows 1 and 2 of the source.
    struct Case
    {
        int renderTextureFormat;
        bool blit;
    };
    for (const Case c : {Case{0, true}, Case{2, false}})
    {
        SCOPED_TRACE(c.renderTextureFormat);
        RenderSurfaceBase* grab = device->CreateRenderColorSurface(TextureID(), 4, 2, 1, 1, c.renderTextureFormat, 0, 0);
        ASSERT_NE(grab, nullptr);
        MTLTexture* texture = static_cast<RenderSurfaceMetal*>(grab)->texture;
        device->GrabIntoRenderTexture(grab, 2, 1, 4, 2);
        EXPECT_FALSE(device->IsRenderEncoderOpen());
        device->Commit(2);
        device->BeginCommandBuffer();
        if (c.blit)
        {
            std::vector<uint8_t> bytes(4 * 2 * 4);
            texture->getBytes(bytes.data(), 16, MTLRegionMake2D(0, 0, 4, 2), 0);
            for (int row = 0; row < 2; ++row)
                for (int x = 0; x < 4; ++x)
                {
                    const uint8_t* p = &bytes[size_t(row * 4 + x) * 4];
                    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{2 + x, 1 + row, 10 + 2 + x + 1 + row, 200}));
                }
        }
        else
        {
            // Four half floats a pixel, rows as read.
            OwnedImage halves(4, 2, kTexFormatRGBAHalf);
            texture->getBytes(halves.GetData(), NSUInteger(halves.GetPitch()), MTLRegionMake2D(0, 0, 4, 2), 0);
            OwnedImage bytes(4, 2, kTexFormatRGBA32);
            ASSERT_TRUE(CopyImage(halves, bytes));
            for (int row = 0; row < 2; ++row)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(PixelOf(bytes, x, row), RGBAOf(2 + x, 1 + row)) << x << ", " << row;
        }
        LogCapture log;
        device->GrabIntoRenderTexture(grab, 6, 0, 4, 2);
        EXPECT_EQ(log.CountLines("lies outside its source or its render texture"), 1);
        device->DestroyRenderSurface(&grab);
    }

    DestroyTarget(target);
    MakeTarget(0, kSurfaceCreateMemoryless);
    RenderSurfaceBase* grab = device->CreateRenderColorSurface(TextureID(), 4, 2, 1, 1, 0, 0, 0);
    LogCapture log;
    device->GrabIntoRenderTexture(grab, 0, 0, 4, 2);
    EXPECT_EQ(log.CountLines("Metal: Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture."), 1);
    device->DestroyRenderSurface(&grab);
}

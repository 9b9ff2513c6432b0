// Textures uploaded through the Metal device and put letterboxed into a drawable by the final
// blit: the title menu's button texture, made by the data builder from its source, into 1334 x
// 750, and a test picture (gradients, a grid, hard edges) of 1280 x 720 into 1024 x 1024. Every
// pixel is the clamped bilinear sample this test computes (opaque black outside the fitted
// rectangle), which trusts no reference; the frame matches its reference, and the same texture
// drawn by the OpenGL ES device's blitter on Mesa into the same rectangle matches it too.
#include <gtest/gtest.h>
// First: it declares the GL functions the Mesa half reads back with.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/FinalBlit.h"
#include "Runtime/GfxDevice/Metal/Tests/ClampedBilinear.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GLESBlitter.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tools/DataBuilder/GeneratedAssets.h"

namespace
{
using namespace metalsw;

class MetalTexturesOnMesa : public MetalDeviceFixture
{
protected:
    // Blits the texels (RGBA8, rows from the bottom as textures keep them) on both devices into a
    // screen of that size; the Metal frame, rows from the top as the drawable holds them and the
    // captures write them, in metal.
    void CheckBlit(const std::vector<uint8_t>& texels, int w, int h, int screenWidth, int screenHeight, const char* referenceName, RGBAImage& metal)
    {
        const int32_t format = GetGraphicsFormat(kTexFormatRGBA32, false);
        // The fitted rectangle, centred with the source's aspect; the side that fills decides.
        const bool fillsWidth = int64_t(screenWidth) * h <= int64_t(screenHeight) * w;
        const int fittedWidth = fillsWidth ? screenWidth : int(std::lround(double(screenHeight) * w / h));
        const int fittedHeight = fillsWidth ? int(std::lround(double(screenWidth) * h / w)) : screenHeight;
        const int left = (screenWidth - fittedWidth) / 2, top = (screenHeight - fittedHeight) / 2;
        uint32_t rect[4];
        FinalBlit::FitLetterbox(uint32_t(w), uint32_t(h), uint32_t(screenWidth), uint32_t(screenHeight), rect);
        ASSERT_EQ((std::vector<uint32_t>{rect[0], rect[1], rect[2], rect[3]}),
                  (std::vector<uint32_t>{uint32_t(left), uint32_t(top), uint32_t(fittedWidth), uint32_t(fittedHeight)}));

        // Metal: the upload, the blit, the drawable's bytes.
        const TextureID id = device->CreateTextureID();
        device->UploadTexture2D(id, 2, format, texels.data(), texels.size(), w, h, 1, 0);
        MTLTextureDescriptor d;
        d.pixelFormat = MTLPixelFormatBGRA8Unorm;
        d.width = NSUInteger(screenWidth);
        d.height = NSUInteger(screenHeight);
        MTLTexture* drawable = shell.device->newTextureWithDescriptor(&d);
        FinalBlit& blit = device->GetFinalBlit();
        ASSERT_TRUE(blit.Prepare(drawable));
        blit.BlitById(*device, id, true);
        device->Commit(2);
        std::vector<uint8_t> bgra(size_t(screenWidth) * screenHeight * 4);
        drawable->getBytes(bgra.data(), NSUInteger(screenWidth) * 4, MTLRegionMake2D(0, 0, NSUInteger(screenWidth), NSUInteger(screenHeight)), 0);
        drawable->release();
        device->DeleteTexture(id);

        // The test's own sample at each pixel centre: the drawable's row y reads texture row y.
        metal = RGBAImage(screenWidth, screenHeight);
        int worst = 0, outside = 0;
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x)
            {
                const uint8_t* p = &bgra[(size_t(y) * screenWidth + x) * 4];
                const uint8_t rgba[4] = {p[2], p[1], p[0], p[3]};
                memcpy(metal.At(x, y), rgba, 4);
                if (x < left || x >= left + fittedWidth || y < top || y >= top + fittedHeight)
                {
                    outside += rgba[0] == 0 && rgba[1] == 0 && rgba[2] == 0 && rgba[3] == 255 ? 0 : 1;
                    continue;
                }
                const double sx = (x - left + 0.5) / fittedWidth * w - 0.5, sy = (y - top + 0.5) / fittedHeight * h - 0.5;
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, int(std::fabs(rgba[c] - ClampedBilinearSample(texels.data(), w, h, sx, sy, c)) + 0.5));
            }
        EXPECT_EQ(outside, 0) << "pixels of the bars that are not opaque black";
        EXPECT_LE(worst, 1);
        const std::string reference = std::string(ZELKO_METAL_REFERENCES_FOLDER "/") + referenceName;
        EXPECT_TRUE(MatchesReference(metal, reference));

        // OpenGL ES on Mesa: the same texels, clamped and bilinear, drawn by the blitter (alpha
        // kept) into the same rectangle of a cleared target, read back bottom row first.
        MesaDevice mesa(kZelkoApiOpenGLES3);
        if (mesa.device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << mesa.log.Text();
        GfxDeviceGLES& gles = *mesa.device;
        const TextureID texture = gles.CreateTextureID();
        gles.UploadTexture2D(texture, 2, format, texels.data(), texels.size(), w, h, 1, 0);
        GfxTextureParams params;
        params.filterMode = 1;
        params.wrapU = params.wrapV = params.wrapW = 1;
        gles.SetTextureParams(texture, params);
        RenderSurfaceBase* target = gles.CreateRenderColorSurface(gles.CreateTextureID(), screenWidth, screenHeight, 1, 1, 0, 0, 0);
        ASSERT_NE(target, nullptr);
        GLESBlitter blitter;
        ASSERT_TRUE(blitter.Init(gles, 1, false));
        gles.SetRenderTargets(OneTarget(target, nullptr));
        gles.Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        gles.GetFramebuffers().ApplyPending(false);
        // The viewport counts from the bottom.
        blitter.DrawToRectangle(gles, w, h, texture, 0, 0, w, h, GfxDisplayRect{left, screenHeight - top - fittedHeight, fittedWidth, fittedHeight});
        const std::vector<uint8_t> rows = ReadFramebuffer(gles.GetApi(), gles.GetFramebuffers().GetCurrentFramebuffer(), screenWidth, screenHeight);
        // Compared with the Metal frame's reference, which only the Metal frame may rewrite, row
        // for row as each device holds them: both put texture row r into their target's row r
        // (the first a framebuffer reads, the first of a drawable's memory). A render target,
        // which the final blit exists for, holds its rows in that device's order already.
        RGBAImage stored, drawn(screenWidth, screenHeight);
        ASSERT_TRUE(ReadPNG(reference, &stored));
        memcpy(drawn.pixels.data(), rows.data(), drawn.pixels.size());
        const ImageComparison comparison = CompareImages(drawn, stored);
        EXPECT_TRUE(comparison.Passes()) << comparison.pixelsOverTolerance << " pixels over the tolerance, the largest difference "
                                         << comparison.largestDifference;
        blitter.Destroy(gles);
        gles.SetBackBufferActive();
        const TextureID targetID = target->textureID;
        gles.DestroyRenderSurface(&target);
        gles.FreeTextureID(targetID);
        gles.DeleteTexture(texture);
        gles.FreeTextureID(texture);
    }
};
}

TEST_F(MetalTexturesOnMesa, TheButtonTextureBlitsLetterboxedAsTheTestSamplesItOnBothDevices)
{
    // The builder's image of the source, rows from the top; a texture keeps them from the bottom.
    std::ifstream in(ZELKO_ASSETS_FOLDER "/Content/Textures/Button.texture");
    std::stringstream source;
    source << in.rdbuf();
    GeneratedImage image;
    core::string error;
    ASSERT_TRUE(MakeTextureImage(".texture", core::string(source.str().c_str()), image, error)) << error.c_str();
    ASSERT_EQ(image.width, 128);
    ASSERT_EQ(image.height, 48);
    const int w = image.width, h = image.height;
    std::vector<uint8_t> texels(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        memcpy(&texels[size_t(y) * w * 4], &image.rgba[size_t(h - 1 - y) * w * 4], size_t(w) * 4);
    RGBAImage metal;
    CheckBlit(texels, w, h, 1334, 750, "ButtonBlit.png", metal);
    ASSERT_EQ(metal.width, 1334);

    // The source's colour fills the middle.
    const std::string text = source.str();
    const size_t at = text.find("\"color\": [");
    ASSERT_NE(at, std::string::npos) << text;
    const char* cursor = text.c_str() + at + 10;
    const uint8_t* middle = metal.At(1334 / 2, 750 / 2);
    for (int c = 0; c < 4; ++c)
    {
        char* end = nullptr;
        const float value = std::strtof(cursor, &end);
        EXPECT_NEAR(middle[c], value * 255.0f, 0.5f + 1e-3f) << "channel " << c;
        cursor = end + 1;
    }
}

TEST_F(MetalTexturesOnMesa, ATestPictureBlitsLetterboxedAsTheTestSamplesItOnBothDevices)
{
    std::vector<uint8_t> picture(size_t(1280) * 720 * 4);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
        {
            uint8_t* p = &picture[(size_t(y) * 1280 + x) * 4];
            p[0] = uint8_t(x * 255 / 1279), p[1] = uint8_t(y * 255 / 719), p[2] = uint8_t((x / 16 + y / 16) % 2 * 200), p[3] = 255;
        }
    RGBAImage metal;
    CheckBlit(picture, 1280, 720, 1024, 1024, "FinalBlitPicture.png", metal);
}

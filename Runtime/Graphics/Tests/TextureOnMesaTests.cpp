#include <gtest/gtest.h>
// First: it declares the GL functions the tests call by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GLESBlitter.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/Tests/StreamedTextureForm.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Graphics/Tests/TexturesReferences.h"
#include "Runtime/Graphics/Tests/ASTCTestCodec.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/Tests/ImageMagickTool.h"

// 2D textures uploaded by the texture class to the OpenGL ES device on Mesa, sampled onto a
// target and compared with their references: a chain of one colour per level (each level also
// read back as written), a gradient the device gets padded (its padded copy's last texel read
// back), an Alpha8 ramp and ETC2 blocks Mesa samples as they are.
namespace
{
constexpr int kTarget = 64;
const uint8_t kLevelColors[7][4] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},  {255, 255, 0, 255},
                                    {0, 255, 255, 255}, {255, 0, 255, 255}, {128, 128, 128, 255}};

Texture2D* MakeTexture(int width, int height, int32_t format, bool mips)
{
    Texture2D* texture = CreateObject<Texture2D>();
    texture->SetName("OnMesa");
    EXPECT_TRUE(texture->ValidateAndAllocate(width, height, format, mips ? Texture2D::kFlagMipChain : 0, 1, -1));
    return texture;
}

std::vector<uint8_t> LevelOf(const Texture2D& texture, int level)
{
    const TextureRecordGLES* record = GetTextureRecordGLES(TextureID(texture.GetTextureID()));
    EXPECT_NE(record, nullptr);
    const int w = std::max(1, texture.GetWidth() >> level), h = std::max(1, texture.GetHeight() >> level);
    return ReadTextureLevel(static_cast<GfxDeviceGLES&>(GetGfxDevice()).GetApi(), record != nullptr ? record->name : 0, GL_TEXTURE_2D, level, 0, w, h);
}

class TextureOnMesa : public MesaDeviceTest
{
protected:

    // Draws the bound texture (its data rectangle) into the rectangles and reads the target back.
    // The target is side x side pixels.
    std::vector<uint8_t> Sample(const Texture2D& texture, const std::vector<GfxDisplayRect>& rectangles, int side = kTarget)
    {
        RenderSurfaceBase* target = device->CreateRenderColorSurface(device->CreateTextureID(), side, side, 1, 1, 0, 0, 0);
        GLESBlitter blitter;
        EXPECT_TRUE(blitter.Init(*device, 1, false));
        device->SetRenderTargets(OneTarget(target, nullptr));
        device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        device->GetFramebuffers().ApplyPending(false);
        for (const GfxDisplayRect& rect : rectangles)
            blitter.DrawToRectangle(*device, texture.GetWidth(), texture.GetHeight(), TextureID(texture.GetTextureID()), 0, 0,
                                    texture.GetDataWidth(), texture.GetDataHeight(), rect);
        std::vector<uint8_t> pixels = ReadFramebuffer(device->GetApi(), device->GetFramebuffers().GetCurrentFramebuffer(), side, side);
        blitter.Destroy(*device);
        device->SetBackBufferActive();
        const TextureID targetID = target->textureID;
        device->DestroyRenderSurface(&target);
        device->FreeTextureID(targetID);
        return pixels;
    }
};

TEST_F(TextureOnMesa, EachLevelOfAChainHoldsItsColourAndSmallerQuadsSampleSmallerLevels)
{
    Texture2D* texture = MakeTexture(64, 64, kTexFormatRGBA32, true);
    ASSERT_EQ(texture->GetMipCount(), 7);
    for (int level = 0; level < 7; ++level)
    {
        ImageView view;
        ASSERT_TRUE(texture->GetWritableImage(view, 0, level));
        for (int y = 0; y < view.GetHeight(); ++y)
            for (int x = 0; x < view.GetWidth(); ++x)
                std::memcpy(view.GetRow(y) + x * 4, kLevelColors[level], 4);
    }
    texture->SetFilterMode(kTexFilterNearest);
    texture->Apply();
    for (int level = 0; level < 7; ++level)
    {
        const std::vector<uint8_t> read = LevelOf(*texture, level);
        EXPECT_TRUE(AllPixelsAre(read, kLevelColors[level])) << "level " << level;
    }
    const std::vector<uint8_t> frame =
        Sample(*texture, {GfxDisplayRect{0, 0, 32, 32}, GfxDisplayRect{32, 0, 16, 16}, GfxDisplayRect{32, 32, 8, 8}, GfxDisplayRect{48, 48, 4, 4}});
    EXPECT_EQ(PixelAt(frame, kTarget, 60, 10), (std::vector<int>{0, 0, 0, 255})) << "the cleared background";
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kTarget, kTarget, frame.data()), TexturesReference("TextureLevels.png")));
    DeleteObject(texture);
    EXPECT_TRUE(EndedCleanly(device));
}

TEST_F(TextureOnMesa, AGradientTheDeviceCannotTakeIsPaddedAndItsCopySampled)
{
    GraphicsCaps::Instance().npotSupport = 0;
    Texture2D* texture = MakeTexture(100, 60, kTexFormatRGBA32, false);
    ImageView view;
    ASSERT_TRUE(texture->GetWritableImage(view, 0, 0));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            const uint8_t texel[4] = {uint8_t(x * 2), uint8_t(y * 4), uint8_t(200 - x), 255};
            std::memcpy(view.GetRow(y) + x * 4, texel, 4);
        }
    texture->SetFilterMode(kTexFilterNearest);
    texture->Apply();
    ASSERT_TRUE(texture->HasPaddedCopy());
    ASSERT_EQ(texture->GetWidth(), 128);
    const std::vector<uint8_t> padded = LevelOf(*texture, 0);
    // Read bottom row first: texel (99, 59) of the data is row 59 from the bottom of what GL holds.
    const std::vector<int> last = {int(view.GetRow(59)[99 * 4]), int(view.GetRow(59)[99 * 4 + 1]), int(view.GetRow(59)[99 * 4 + 2]), 255};
    EXPECT_EQ(PixelAt(padded, 128, 99, 59), last) << "the padded copy's last data texel is the source's";
    EXPECT_EQ(PixelAt(padded, 128, 127, 63), last) << "and is replicated to the corner";
    const std::vector<uint8_t> frame = Sample(*texture, {GfxDisplayRect{0, 0, kTarget, kTarget}});
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kTarget, kTarget, frame.data()), TexturesReference("TexturePadded.png")));
    DeleteObject(texture);
    EXPECT_TRUE(EndedCleanly(device));
}

TEST_F(TextureOnMesa, AnAlpha8RampAndETC2BlocksAreSampledAsUploaded)
{
    struct Case
    {
        const char* reference;
        int32_t format;
    } cases[] = {{"TextureAlpha8.png", kTexFormatAlpha8}, {"TextureETC2.png", 45}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reference);
        Texture2D* texture = MakeTexture(32, 32, c.format, false);
        uint8_t* bytes = const_cast<uint8_t*>(texture->GetImageData());
        ASSERT_NE(bytes, nullptr);
        for (size_t i = 0; i < texture->GetImageDataSize(); ++i)
            bytes[i] = c.format == kTexFormatAlpha8 ? uint8_t((i % 32) * 8) : uint8_t(i * 37 + (i >> 3) * 11);
        texture->SetFilterMode(kTexFilterNearest);
        texture->Apply();
        const TextureRecordGLES* record = GetTextureRecordGLES(TextureID(texture->GetTextureID()));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->format, GetGraphicsFormat(c.format, false)) << "uploaded unconverted";
        const std::vector<uint8_t> frame = Sample(*texture, {GfxDisplayRect{0, 0, kTarget, kTarget}});
        EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kTarget, kTarget, frame.data()), TexturesReference(c.reference)));
        DeleteObject(texture);
    }
    EXPECT_TRUE(EndedCleanly(device));
}

// The device lacks PVRTC: a 4-bit PVRTC texture is decoded on the CPU as it uploads. A texture of
// varied blocks is compared with its reference; one whose blocks all carry the same colour in both
// halves shows exactly that colour's 8-bit expansion, whatever the modulation.
TEST_F(TextureOnMesa, PVRTCTexturesAreDecodedOnUpload)
{
    ASSERT_FALSE(GraphicsCaps::Instance().IsFormatSupported(GetGraphicsFormat(32, false), 0)) << "the device samples PVRTC itself";
    struct Case
    {
        const char* reference;
        bool oneColour;
    } cases[] = {{"TexturePVRTC.png", false}, {nullptr, true}};
    for (const Case& c : cases)
    {
        Texture2D* texture = MakeTexture(64, 64, 32, false);
        uint8_t* bytes = const_cast<uint8_t*>(texture->GetImageData());
        ASSERT_NE(bytes, nullptr);
        ASSERT_EQ(texture->GetImageDataSize(), 16u * 16u * 8u);
        for (size_t block = 0; block < 256; ++block)
        {
            uint32_t modulation = uint32_t(block * 0x9E3779B9u);
            // Opaque halves: red and green fields from the block number, blue 21 (colour A keeps
            // its top four bits, which widen back to 21); bit 0 clear, no punch-through.
            uint32_t colorA = 0x8000u | uint32_t(block % 32) << 10 | uint32_t(block / 8) << 5 | 0x14u;
            uint32_t colorB = 0x8000u | uint32_t(31 - block % 32) << 10 | uint32_t((block * 7) % 32) << 5 | 21u;
            if (c.oneColour)
                colorA = colorB = 0x8000u | 20u << 10 | 10u << 5 | 21u;
            const uint32_t words[2] = {modulation, colorB << 16 | (colorA & 0xFFFEu)};
            for (int w = 0; w < 2; ++w)
                for (int i = 0; i < 4; ++i)
                    bytes[block * 8 + size_t(w * 4 + i)] = uint8_t(words[w] >> (8 * i));
        }
        texture->SetFilterMode(kTexFilterNearest);
        LogCapture log;
        texture->Apply();
        EXPECT_EQ(log.CountLines("format is not supported, decompressing texture"), 1);
        EXPECT_EQ(log.Text(), "");
        const std::vector<uint8_t> frame = Sample(*texture, {GfxDisplayRect{0, 0, kTarget, kTarget}});
        if (c.oneColour)
        {
            // 5-bit 20, 10 and 21 and 4-bit 15 interpolated alike from four blocks: v = 8 x value,
            // then v + (v >> 5); alpha 17 x 15.
            const uint8_t expected[4] = {165, 82, 173, 255};
            EXPECT_TRUE(AllPixelsAre(frame, expected));
        }
        else
            EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kTarget, kTarget, frame.data()), TexturesReference(c.reference)));
        DeleteObject(texture);
    }
    EXPECT_TRUE(EndedCleanly(device));
}

// A texture streamed from its resource file reaches the device through the upload manager: each
// level read back from the device equals its bytes in the file.
TEST_F(TextureOnMesa, AStreamedTextureReadsBackAsItsBytesInTheResourceFile)
{
    Texture2D* source = MakeTexture(32, 16, kTexFormatRGBA32, true);
    source->SetName("Tex");
    source->m_IsReadable = false;
    const int mips = source->GetMipCount();
    std::vector<uint8_t> file(48, 0xEE);
    const uint32_t offset = 32;
    const size_t size = ComputeMipChainByteSize(32, 16, kTexFormatRGBA32, mips);
    for (size_t i = 0; i < size; ++i)
        file.insert(file.begin() + long(offset + i), uint8_t(i * 13 + (i >> 6)));
    TemporaryFolder folder("streamed");
    const std::string path = folder.Write("level0.resS", file.data(), file.size());

    Texture2D* texture = CreateObject<Texture2D>();
    ReadObjectBytes(*texture, StreamedTextureForm::Of(*source, offset, uint32_t(size), path));
    ASSERT_TRUE(texture->HasStreamedData());
    texture->OnAfterLoadThreaded();
    texture->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(texture->IsAsyncUploadDone());
    EXPECT_EQ(texture->GetSharedTextureData(), nullptr);
    size_t at = offset;
    for (int level = 0; level < mips; ++level)
    {
        SCOPED_TRACE(level);
        const std::vector<uint8_t> read = LevelOf(*texture, level);
        ASSERT_LE(at + read.size(), size_t(offset) + size);
        EXPECT_TRUE(std::equal(read.begin(), read.end(), file.begin() + long(at)));
        EXPECT_EQ(read.size(), size_t(std::max(1, 32 >> level) * std::max(1, 16 >> level) * 4));
        at += read.size();
    }
    EXPECT_EQ(at, size_t(offset) + size) << "every level read";
    DeleteObject(texture);
    DeleteObject(source);
    EXPECT_TRUE(EndedCleanly(device));
}

// A 256 x 256 picture made here, drawn texel for texel on a target of its size: as ASTC 6 x 6
// blocks of the codec's compressor (Mesa samples them within 1 of the codec's own decoding), as a
// PNG ImageMagick wrote (exactly the picture) and as its JPEG (within 1 of the tool's own
// reading); each frame also against its reference. Back the other way, ImageMagick reads the
// engine's PNG of the loaded texture as the picture exactly and its JPEG above 35 dB (the sharp
// diagonal in chroma planes of half resolution costs what a smooth picture keeps above 40).
TEST_F(TextureOnMesa, APictureThroughASTCPNGAndJPEGIsDrawnAsMade)
{
    ASSERT_TRUE(ImageMagickTool::IsInstalled()) << "ImageMagick's convert is a test package (Tools/install-dependencies.sh)";
    constexpr int kSide = 256;
    constexpr int32_t kASTCRGBA6x6 = 56;
    const std::vector<uint8_t> picture = ASTCTestCodec::Picture(kSide, kSide, true);
    const GfxDisplayRect whole{0, 0, kSide, kSide};
    ImageMagickTool tool;
    // The picture's rows are texture rows for the blocks, file rows (top first) for the files.
    auto fileRow = [](const std::vector<uint8_t>& rows, int channels, int y) { return &rows[size_t(y * kSide * channels)]; };

    {
        SCOPED_TRACE("ASTC 6 x 6");
        const std::vector<uint8_t> blocks = ASTCTestCodec::EncodeASTC(picture, kSide, kSide, 6);
        const std::vector<uint8_t> decoded = ASTCTestCodec::CodecDecode(blocks, kSide, kSide, 6);
        Texture2D* texture = MakeTexture(kSide, kSide, kASTCRGBA6x6, false);
        ASSERT_EQ(texture->GetImageDataSize(), blocks.size());
        std::memcpy(const_cast<uint8_t*>(texture->GetImageData()), blocks.data(), blocks.size());
        texture->SetFilterMode(kTexFilterNearest);
        LogCapture log;
        texture->Apply();
        EXPECT_EQ(log.Text(), "") << "Mesa samples ASTC itself";
        const std::vector<uint8_t> frame = Sample(*texture, {whole}, kSide);
        int worst = 0;
        for (size_t i = 0; i < frame.size(); ++i)
            worst = std::max(worst, std::abs(int(frame[i]) - int(decoded[i])));
        EXPECT_LE(worst, 1);
        EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, frame.data()), TexturesReference("PictureASTC6x6.png")));
        DeleteObject(texture);
    }
    {
        SCOPED_TRACE("PNG");
        const std::vector<uint8_t> file = tool.Write(picture, "rgba", kSide, kSide, "-strip", "PNG32:picture.png");
        Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, false);
        ASSERT_TRUE(LoadImageIntoTexture(*texture, file.data(), file.size(), false, false));
        texture->SetFilterMode(kTexFilterNearest);
        texture->Apply();
        const std::vector<uint8_t> frame = Sample(*texture, {whole}, kSide);
        for (int y = 0; y < kSide; ++y)
            ASSERT_EQ(0, std::memcmp(fileRow(frame, 4, kSide - 1 - y), fileRow(picture, 4, y), size_t(kSide * 4))) << "file row " << y;
        EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, frame.data()), TexturesReference("PicturePNG.png")));
        dynamic_array<uint8_t> ours(kMemTempAlloc);
        ASSERT_TRUE(EncodeTexture(*texture, ours, kImageEncodingPNG, 0));
        EXPECT_EQ(tool.Read(ours.data(), ours.size(), "ours.png", "rgba"), picture);
        DeleteObject(texture);
    }
    {
        SCOPED_TRACE("JPEG");
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < picture.size(); ++i)
            if (i % 4 != 3)
                rgb.push_back(picture[i]);
        const std::vector<uint8_t> file = tool.Write(rgb, "rgb", kSide, kSide, "-quality 95", "picture.jpg");
        const std::vector<uint8_t> theirs = tool.Read(file.data(), file.size(), "again.jpg", "rgb");
        ASSERT_EQ(theirs.size(), rgb.size());
        Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, false);
        ASSERT_TRUE(LoadImageIntoTexture(*texture, file.data(), file.size(), false, false));
        texture->SetFilterMode(kTexFilterNearest);
        texture->Apply();
        const std::vector<uint8_t> frame = Sample(*texture, {whole}, kSide);
        int worst = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                for (int k = 0; k < 4; ++k)
                {
                    const int expected = k == 3 ? 255 : fileRow(theirs, 3, y)[x * 3 + k];
                    worst = std::max(worst, std::abs(int(fileRow(frame, 4, kSide - 1 - y)[x * 4 + k]) - expected));
                }
        EXPECT_LE(worst, 1);
        EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, frame.data()), TexturesReference("PictureJPEG.png")));
        dynamic_array<uint8_t> ours(kMemTempAlloc);
        ASSERT_TRUE(EncodeTexture(*texture, ours, kImageEncodingJPG, 100));
        const std::vector<uint8_t> back = tool.Read(ours.data(), ours.size(), "ours.jpg", "rgb");
        ASSERT_EQ(back.size(), rgb.size());
        double squares = 0;
        for (size_t i = 0; i < back.size(); ++i)
            squares += (double(back[i]) - double(theirs[i])) * (double(back[i]) - double(theirs[i]));
        EXPECT_GT(10.0 * std::log10(255.0 * 255.0 * double(back.size()) / std::max(squares, 1.0)), 35.0);
        DeleteObject(texture);
    }
    EXPECT_TRUE(EndedCleanly(device));
}
}

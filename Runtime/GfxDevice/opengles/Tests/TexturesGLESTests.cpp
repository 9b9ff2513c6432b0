/*
 * Checks texture work mainly by reading texels back from GL and comparing them with colours
 * computed from the image and mip number. MakeLevels builds the tightly packed source, the device
 * uploads it, the texture record supplies the GL name and target, and ReadTextureLevel fetches the
 * result. Tests that need a CPU conversion clear a bit in the capability table before the upload
 * that depends on it. The last test runs on a scripted layer instead of Mesa and inspects the
 * recorded upload calls.
 */
#include <gtest/gtest.h>
// First: it declares the GL functions the tests call by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GLESBufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESScriptedLayer.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/Graphics/GraphicsFormat.h"

// The OpenGL ES device's texture operations on Mesa: uploads of every dimension (with the CPU
// conversion of formats the device cannot sample), the data-size rule, mips, copies, native
// textures and plug-in updates, read back from GL.
namespace
{
// These values index GraphicsCaps::formatUsage and are what a texture record stores as its format,
// so they have to agree with the engine's format numbering.
constexpr int32_t kRGB8 = 7;
constexpr int32_t kRGBA8 = 8;
constexpr int32_t kRGBAHalf = 48;

// Every texel of one image and mip of a test texture: red from the image, green from the mip.
std::vector<uint8_t> LevelColor(int image, int mip, int bytesPerPixel)
{
    // Image 2, mip 1 gives (21, 42, 77, 200). The values fit a byte up to image 25 and mip 6;
    // beyond that they wrap and levels could no longer be told apart.
    std::vector<uint8_t> color = {uint8_t(10 * image + 1), uint8_t(40 * mip + 2), 77, 200};
    // Three bytes per pixel drop the 200, which leaves an RGB colour without alpha; more than four
    // would append zeros.
    color.resize(size_t(bytesPerPixel));
    return color;
}

// The source of an upload: images one after another, each its mips from 0, every level filled
// with LevelColor.
std::vector<uint8_t> MakeLevels(int images, int width, int height, int depth, int mips, int bytesPerPixel)
{
    // The order is image first, then mip, with no padding between rows or levels. An upload that
    // walked mip first, or assumed aligned rows, would read a wrong colour somewhere and fail the
    // read-back.
    std::vector<uint8_t> data;
    for (int image = 0; image < images; ++image)
        for (int mip = 0; mip < mips; ++mip)
        {
            const std::vector<uint8_t> color = LevelColor(image, mip, bytesPerPixel);
            // Each side is halved per mip and held at 1. An 8 x 8 x 4 volume with 4 mips has 256 +
            // 32 + 4 + 1 = 293 texels, while an 8 x 8 image has 64 + 16 + 4 + 1 = 85.
            const size_t texels = size_t(std::max(1, width >> mip)) * size_t(std::max(1, height >> mip)) * size_t(std::max(1, depth >> mip));
            for (size_t i = 0; i < texels; ++i)
                data.insert(data.end(), color.begin(), color.end());
        }
    return data;
}

// Takes the size from the data MakeLevels really builds, so the two cannot disagree. One 8 x 8
// image with 4 mips is 255 bytes at 3 bytes per pixel and 340 at 4.
uint64_t ChainBytes(int images, int width, int height, int depth, int mips, int bytesPerPixel)
{
    return MakeLevels(images, width, height, depth, mips, bytesPerPixel).size();
}
}

using TexturesGLESOnMesa = MesaDeviceTest;

TEST_F(TexturesGLESOnMesa, EveryDimensionUploadsItsConvertedLevelsAndReportsTheirBytes)
{
    // Bit 0 is the usage that the lookup below asks for with 0. Clearing it has to come before the
    // uploads, and the ASSERT stops the test if the fallback is not RGBA8, since every expectation
    // after it counts on that.
    GraphicsCaps::Instance().formatUsage[kRGB8] &= ~1u;  // RGB8 falls back to RGBA8
    ASSERT_EQ(GraphicsCaps::Instance().FindSupportedFallbackFormat(kRGB8, 0), kRGBA8);
    struct Case
    {
        const char* what;
        GLenum target;
        int images;  // faces or layers
        int depth;   // of a 3D texture
        std::function<void(GfxDeviceGLES&, TextureID, const std::vector<uint8_t>&)> upload;
    };
    constexpr int kSide = 8;
    constexpr int kMips = 4;
    // The distance from one cube face to the next in the source: 255 bytes, the whole mip chain of
    // a face in RGB8, not in the converted format.
    const size_t face = ChainBytes(1, kSide, kSide, 1, kMips, 3);
    // The images column counts what MakeLevels has to produce, which is not always the count the
    // upload takes: the cube array is passed 2 cubes but needs 12 faces of data.
    const Case cases[] = {
        {"2D", GL_TEXTURE_2D, 1, 1,
         [](GfxDeviceGLES& d, TextureID id, const std::vector<uint8_t>& data) {
             d.UploadTexture2D(id, 2, kRGB8, data.data(), data.size(), kSide, kSide, kMips, 0);
         }},
        {"cube", GL_TEXTURE_CUBE_MAP, 6, 1,
         [face](GfxDeviceGLES& d, TextureID id, const std::vector<uint8_t>& data) {
             d.UploadTextureCube(id, kRGB8, data.data(), data.size(), int(face), kSide, kMips, 0);
         }},
        {"3D", GL_TEXTURE_3D, 1, 4,
         [](GfxDeviceGLES& d, TextureID id, const std::vector<uint8_t>& data) {
             d.UploadTexture3D(id, kRGB8, data.data(), data.size(), kSide, kSide, 4, kMips, 0);
         }},
        {"2D array", GL_TEXTURE_2D_ARRAY, 3, 1,
         [](GfxDeviceGLES& d, TextureID id, const std::vector<uint8_t>& data) {
             d.UploadTexture2DArray(id, kRGB8, data.data(), data.size(), kSide, kSide, 3, kMips, 0);
         }},
        {"cube array", GL_TEXTURE_CUBE_MAP_ARRAY, 12, 1,
         [](GfxDeviceGLES& d, TextureID id, const std::vector<uint8_t>& data) {
             d.UploadTextureCubeArray(id, kRGB8, data.data(), data.size(), kSide, 2, kMips, 0);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TextureID id = device->CreateTextureID();
        const std::vector<uint8_t> data = MakeLevels(c.images, kSide, kSide, c.depth, kMips, 3);
        c.upload(*device, id, data);
        // The record is looked up again for each texture, since it exists only between the upload
        // and DeleteTexture.
        const TextureRecordGLES* record = GetTextureRecordGLES(id);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->name, 0u);
        EXPECT_EQ(record->target, c.target);
        EXPECT_EQ(record->format, kRGBA8) << "the format taken is recorded";
        EXPECT_EQ(record->mipCount, uint32_t(kMips));
        // The recorded depth is the slice count for a 3D texture and the layer or face count
        // otherwise: 4 for 3D, 6 for the cube, 12 for the cube array and 1 for 2D.
        EXPECT_EQ(record->depth, uint32_t(c.target == GL_TEXTURE_3D ? c.depth : c.images));
        // The count is of the bytes handed to GL after conversion, at 4 bytes per texel: the 2D
        // case reports 340 although its source has 255, and the 3D case reports 293 x 4 = 1172.
        EXPECT_EQ(device->GetLastUploadedByteCount(), ChainBytes(c.images, kSide, kSide, c.depth, kMips, 4));
        // The last image's mips hold its converted colour, with the alpha RGBA8 gives.
        const int last = c.target == GL_TEXTURE_3D ? c.depth - 1 : c.images - 1;
        for (int mip = 0; mip < kMips; ++mip)
        {
            const int side = std::max(1, kSide >> mip);
            // A volume loses slices with each mip, so its last slice is 3, 1, 0, 0 for mips 0 to
            // 3. Arrays and cubes keep their layer count, and the same last layer is read at every
            // mip.
            const int layer = c.target == GL_TEXTURE_3D ? std::max(1, c.depth >> mip) - 1 : last;
            const std::vector<uint8_t> pixels = ReadTextureLevel(device->GetApi(), record->name, c.target, mip, layer, side, side);
            // A volume is one image in the source, so all its slices carry the colour of image 0.
            // For the cube array's last face, image 11, mip 0 gives (111, 2, 77) and then alpha
            // 255.
            std::vector<uint8_t> expected = LevelColor(c.target == GL_TEXTURE_3D ? 0 : last, mip, 3);
            expected.push_back(255);
            EXPECT_TRUE(AllPixelsAre(pixels, expected.data())) << "mip " << mip;
        }
        // Deleting the texture drops its record but leaves the ID reserved; FreeTextureID then
        // gives the ID back, so it comes last.
        device->DeleteTexture(id);
        EXPECT_EQ(GetTextureRecordGLES(id), nullptr);
        device->FreeTextureID(id);
    }
    EXPECT_TRUE(EndedCleanly(device));
}

TEST_F(TexturesGLESOnMesa, CompressedFormatsMesaDecodesUploadAsTheyAreAndOthersFallBackWithTheWarning)
{
    struct Case
    {
        const char* what;
        int32_t format;
        bool fallsBack;
    };
    const Case cases[] = {{"DXT1", 97, false}, {"ASTC 4x4", 130, false}, {"PVRTC 4BPP", 113, true}};
    constexpr int kSide = 8;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The size comes from the compressed format's own layout, so the upload gets exactly one
        // level. With the same byte everywhere all blocks are alike, and a decoder that blends
        // neighbouring blocks still gives a repeating pattern.
        const std::vector<uint8_t> blocks(size_t(ComputeGraphicsFormatImageSize(kSide, kSide, c.format)), 0x5C);
        const TextureID id = device->CreateTextureID();
        // Made anew for each case, after the ID is created, so the checks below see the messages
        // of this upload alone.
        LogCapture log;
        device->UploadTexture2D(id, 2, c.format, blocks.data(), blocks.size(), kSide, kSide, 1, 0);
        const TextureRecordGLES* record = GetTextureRecordGLES(id);
        ASSERT_NE(record, nullptr);
        if (!c.fallsBack)
        {
            EXPECT_EQ(record->format, c.format);
            EXPECT_EQ(log.Text(), "");
        }
        else
        {
            // Decoded on the CPU with the warning alone.
            EXPECT_EQ(record->format, kRGBA8);
            const std::string warning = "WARNING: " + std::string(GetGraphicsFormatName(c.format).c_str()) +
                                        " format is not supported, decompressing texture\n";
            // Stops the test before Lines()[0] is read from an empty list. The warning appears in
            // Lines, while Entries has to stay empty.
            ASSERT_FALSE(log.Lines().empty());
            EXPECT_EQ(log.Lines()[0].text, warning);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            // Every block is 0x5C5C5C5C twice: translucent colours A (25, 10, 27, 10) and
            // B (25, 10, 25, 10) widened to (206, 82, 222, 170) and (206, 82, 206, 170); the
            // modulation values across a row are 0, 3, 1, 1, that is weights 0, 8, 3, 3 of B.
            const uint8_t expected[4][4] = {{206, 82, 222, 170}, {206, 82, 206, 170}, {206, 82, 216, 170}, {206, 82, 216, 170}};
            // Blue shows the blend: weight 3 of 8 gives 222 + (206 - 222) x 3 / 8 = 216, weight 0
            // keeps 222 and weight 8 gives 206. Red, green and alpha are equal in A and B, so they
            // do not vary.
            const std::vector<uint8_t> texels = ReadTextureLevel(device->GetApi(), record->name, GL_TEXTURE_2D, 0, 0, kSide, kSide);
            ASSERT_EQ(texels.size(), size_t(kSide * kSide * 4));
            for (int i = 0; i < kSide * kSide; ++i)
                EXPECT_EQ(std::vector<uint8_t>(texels.begin() + i * 4, texels.begin() + i * 4 + 4),
                          std::vector<uint8_t>(expected[i % 4], expected[i % 4] + 4))
                    << "texel " << i;
        }
        // For a format taken as it is this is the block data's size; after the PVRTC fallback it
        // is the RGBA8 size, 8 x 8 x 4 = 256 bytes.
        EXPECT_EQ(device->GetLastUploadedByteCount(), ComputeGraphicsFormatImageSize(kSide, kSide, record->format));
        device->DeleteTexture(id);
        device->FreeTextureID(id);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TexturesGLESOnMesa, LevelsPastTheDataSizeAreNotReadAndTheOnesBeforeStay)
{
    constexpr int kSide = 8;
    // The vector really holds all four levels, so a reader that ignored the stated size would stay
    // inside the allocation and show up only through the checks below.
    const std::vector<uint8_t> data = MakeLevels(1, kSide, kSide, 1, 4, 4);
    // 256 + 64 = 320 bytes. With the 10 added at the upload, mip 2 has 10 of the 16 bytes it
    // needs.
    const size_t twoLevels = size_t(kSide * kSide * 4 + 4 * 4 * 4);
    const TextureID id = device->CreateTextureID();
    LogCapture log;
    // The size says two levels and a part of the third.
    device->UploadTexture2D(id, 2, kRGBA8, data.data(), twoLevels + 10, kSide, kSide, 4, 0);
    // One message for the whole upload: the levels after the first short one are not reported
    // separately.
    ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
    EXPECT_NE(log.Entries()[0].message.find("mip 2 of image 0"), std::string::npos) << log.Text();
    // The partial third level adds nothing to the count, which stays at 320.
    EXPECT_EQ(device->GetLastUploadedByteCount(), twoLevels);
    const TextureRecordGLES* record = GetTextureRecordGLES(id);
    ASSERT_NE(record, nullptr);
    for (int mip = 0; mip < 2; ++mip)
    {
        const int side = kSide >> mip;
        const std::vector<uint8_t> expected = LevelColor(0, mip, 4);
        EXPECT_TRUE(AllPixelsAre(ReadTextureLevel(device->GetApi(), record->name, GL_TEXTURE_2D, mip, 0, side, side), expected.data()));
    }
    // A sub-upload whose data is short is refused as a whole.
    const uint8_t texel[4] = {1, 2, 3, 4};
    // A 2 x 2 rectangle of RGBA8 needs 16 bytes and gets 4. Writing even the one texel that is
    // there would count as a failure.
    device->UploadTextureSubData2D(id, kRGBA8, texel, sizeof(texel), 0, 0, 0, 2, 2);
    EXPECT_EQ(log.Entries().size(), 2u) << log.Text();
    const std::vector<uint8_t> level0 = ReadTextureLevel(device->GetApi(), record->name, GL_TEXTURE_2D, 0, 0, kSide, kSide);
    // The refused texel has the same red and green, 1 and 2, as the level's own colour, so blue
    // and alpha are what prove that nothing was written.
    EXPECT_EQ(PixelAt(level0, kSide, 0, 0), (std::vector<int>{1, 2, 77, 200}));
    device->DeleteTexture(id);
    device->FreeTextureID(id);
}

TEST_F(TexturesGLESOnMesa, SubUploadsLandAtTheirRectangleConvertedWhereNeeded)
{
    GraphicsCaps::Instance().formatUsage[kRGB8] &= ~1u;  // RGB8 falls back to RGBA8
    constexpr int kSide = 8;
    // Zero in all four channels, alpha included, so a texel touched outside the rectangle is seen
    // even if only its alpha changed.
    const std::vector<uint8_t> base(kSide * kSide * 4, 0);
    const TextureID id = device->CreateTextureID();
    device->UploadTexture2D(id, 2, kRGBA8, base.data(), base.size(), kSide, kSide, 1, 0);
    // 3 x 2 texels of RGB8 at (4, 5), converted to RGBA8.
    std::vector<uint8_t> patch;
    // Red counts up from 30 in row order, which gives each texel of the patch its own value and
    // exposes swapped rows or a wrong row length. An RGB8 row here is 9 bytes, while its converted
    // row is 12.
    for (int i = 0; i < 6; ++i)
        patch.insert(patch.end(), {uint8_t(30 + i), 60, 90});
    // The arguments after the size are the mip, then x, y, width and height.
    device->UploadTextureSubData2D(id, kRGB8, patch.data(), patch.size(), 0, 4, 5, 3, 2);
    const TextureRecordGLES* record = GetTextureRecordGLES(id);
    const std::vector<uint8_t> pixels = ReadTextureLevel(device->GetApi(), record->name, GL_TEXTURE_2D, 0, 0, kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const bool inside = x >= 4 && x < 7 && y >= 5 && y < 7;
            // Texel (5, 6) lies in the patch's second row and second column: 30 + 1 x 3 + 1 = 34.
            // The alpha of 255 comes from the conversion, as the patch has none.
            const std::vector<int> expected = inside ? std::vector<int>{30 + (y - 5) * 3 + (x - 4), 60, 90, 255} : std::vector<int>{0, 0, 0, 0};
            EXPECT_EQ(PixelAt(pixels, kSide, x, y), expected) << x << ", " << y;
        }
    device->DeleteTexture(id);
    device->FreeTextureID(id);
    // Converting an uncompressed format raises no warning, unlike decoding a compressed one.
    EXPECT_EQ(device.log.Text(), "");
}

TEST_F(TexturesGLESOnMesa, GeneratedMipsOfQuadrantsMatchTheirReference)
{
    constexpr int kSide = 64;
    std::vector<uint8_t> data = MakeQuadrants(kSide);
    // Seven levels, from 64 down to 1, take 5461 texels or 21844 bytes. Because the tail is zero,
    // colour found in level 1 must come from GenerateMips and not from the upload.
    data.resize(size_t(ChainBytes(1, kSide, kSide, 1, 7, 4)), 0);  // levels 1-6 zero until made
    const TextureID id = device->CreateTextureID();
    device->UploadTexture2D(id, 2, kRGBA8, data.data(), data.size(), kSide, kSide, 7, 0);
    device->GenerateMips(id);
    const TextureRecordGLES* record = GetTextureRecordGLES(id);
    const std::vector<uint8_t> level1 = ReadTextureLevel(device->GetApi(), record->name, GL_TEXTURE_2D, 1, 0, kSide / 2, kSide / 2);
    // Each quadrant's centre keeps its colour; only the texels along the seams may blend.
    EXPECT_EQ(PixelAt(level1, 32, 8, 8), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(level1, 32, 24, 8), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(level1, 32, 8, 24), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(level1, 32, 24, 24), (std::vector<int>{255, 255, 255, 255}));
    // GL returns rows from the bottom up, so the image is built from that order before it is
    // compared with the stored picture.
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide / 2, kSide / 2, level1.data()), ReferencePath("QuadrantsMipLevel1.png")));
    device->DeleteTexture(id);
    device->FreeTextureID(id);
}

TEST_F(TexturesGLESOnMesa, CopiesGiveTheSourcesTexels)
{
    constexpr int kSide = 16;
    const std::vector<uint8_t> quadrants = MakeQuadrants(kSide);
    // Enough for the three array layers; the single 2D destination takes just the first third.
    // Zeroed destinations make any stray write visible.
    const std::vector<uint8_t> zeros(kSide * kSide * 4 * 3, 0);
    const TextureID source = device->CreateTextureID();
    const TextureID whole = device->CreateTextureID();
    const TextureID layers = device->CreateTextureID();
    device->UploadTexture2D(source, 2, kRGBA8, quadrants.data(), quadrants.size(), kSide, kSide, 1, 0);
    device->UploadTexture2D(whole, 2, kRGBA8, zeros.data(), kSide * kSide * 4, kSide, kSide, 1, 0);
    device->UploadTexture2DArray(layers, kRGBA8, zeros.data(), zeros.size(), kSide, kSide, 3, 1, 0);
    GLESApiLayer& api = device->GetApi();

    // Copies everything from one texture to another; the element and region copies further down
    // narrow it to one image and then to a rectangle.
    device->CopyTexture(source, whole);
    EXPECT_EQ(ReadTextureLevel(api, GetTextureRecordGLES(whole)->name, GL_TEXTURE_2D, 0, 0, kSide, kSide), quadrants);

    // The whole 2D texture into layer 2, then the region of its top-right quadrant into layer 0
    // at (0, 0).
    device->CopyTextureElement(source, 0, 0, layers, 2, 0);
    // The GL name is read once and kept, because the copies that follow write into this texture
    // and do not upload it again.
    const GLuint array = GetTextureRecordGLES(layers)->name;
    EXPECT_EQ(ReadTextureLevel(api, array, GL_TEXTURE_2D_ARRAY, 0, 2, kSide, kSide), quadrants);
    // Source element, mip, x, y, width and height come first, then the destination's element, mip,
    // x and y. The quadrant from (8, 8) is white, so the lower-left 8 x 8 of layer 0 must turn
    // white.
    device->CopyTextureRegion(source, 0, 0, 8, 8, 8, 8, layers, 0, 0, 0, 0);
    const std::vector<uint8_t> layer0 = ReadTextureLevel(api, array, GL_TEXTURE_2D_ARRAY, 0, 0, kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            EXPECT_EQ(PixelAt(layer0, kSide, x, y), x < 8 && y < 8 ? (std::vector<int>{255, 255, 255, 255}) : (std::vector<int>{0, 0, 0, 0}))
                << x << ", " << y;
    // No copy named layer 1, so it proves that writes to layers 0 and 2 did not spill over.
    EXPECT_EQ(ReadTextureLevel(api, array, GL_TEXTURE_2D_ARRAY, 0, 1, kSide, kSide), std::vector<uint8_t>(kSide * kSide * 4, 0));
    for (TextureID id : {source, whole, layers})
    {
        device->DeleteTexture(id);
        device->FreeTextureID(id);
    }
    EXPECT_TRUE(EndedCleanly(device));
}

TEST_F(TexturesGLESOnMesa, CopyChecksLogTheirTextsAndCopyNothing)
{
    constexpr int kSide = 4;
    // Sized for the half-float texture at 8 bytes per texel, 128 bytes; the RGBA8 upload uses the
    // first 64.
    const std::vector<uint8_t> texels(kSide * kSide * 8, 9);
    const TextureID rgba8 = device->CreateTextureID();
    const TextureID half = device->CreateTextureID();
    const TextureID notCreated = device->CreateTextureID();
    device->UploadTexture2D(rgba8, 2, kRGBA8, texels.data(), kSide * kSide * 4, kSide, kSide, 1, 0);
    device->UploadTexture2D(half, 2, kRGBAHalf, texels.data(), texels.size(), kSide, kSide, 1, 0);
    GetOrCreateTextureRecordGLES(notCreated);  // a record without a GL texture, as a render texture not created yet
    struct Case
    {
        TextureID source;
        TextureID destination;
        const char* message;
    };
    // One case for each check: a missing source, a missing destination, and two existing textures
    // whose texels differ in size, 4 bytes against 8.
    const Case cases[] = {
        {notCreated, rgba8, "Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?"},
        {rgba8, notCreated,
         "Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?"},
        {rgba8, half,
         "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=32856, blockSize=4 ; "
         "dst=34842, blockSize=8)"},
    };
    // Started after the uploads, so it records just what the refused copies do.
    GLCallLog calls(device->GetApi());
    for (const Case& c : cases)
    {
        // A new capture per case makes the expected three messages belong to the three copy calls
        // below, which must all give the same text.
        LogCapture log;
        device->CopyTexture(c.source, c.destination);
        device->CopyTextureElement(c.source, 0, 0, c.destination, 0, 0);
        device->CopyTextureRegion(c.source, 0, 0, 0, 0, 1, 1, c.destination, 0, 0, 0, 0);
        ASSERT_EQ(log.Entries().size(), 3u) << log.Text();
        for (const LogCapture::Entry& entry : log.Entries())
            EXPECT_EQ(entry.message, c.message);
    }
    // The message alone is not enough: the check has to return before the GL copy is issued.
    EXPECT_EQ(calls.Count("glCopyImageSubData"), 0);
    for (TextureID id : {rgba8, half, notCreated})
    {
        device->DeleteTexture(id);
        device->FreeTextureID(id);
    }
}

TEST_F(TexturesGLESOnMesa, NativeTexturesRegisterWithoutOwnershipOfTheirGLTexture)
{
    GLuint native = 0;
    // GL only reserves the name here. It becomes a texture, with its target fixed, at the first
    // bind, which glIsTexture below depends on.
    glGenTextures(1, &native);
    glBindTexture(GL_TEXTURE_CUBE_MAP, native);
    // The bind above went straight to GL, so the layer's remembered bindings may no longer be true
    // and have to be forgotten.
    device->GetApi().InvalidateStateCache();
    const TextureID id = device->CreateTextureID();
    device->RegisterNativeTexture(id, native, 4);
    EXPECT_EQ(device->GetNativeTexturePointer(id), reinterpret_cast<void*>(uintptr_t(native)));
    EXPECT_EQ(GetTextureRecordGLES(id)->target, GLenum(GL_TEXTURE_CUBE_MAP));
    // Unregistering clears the pointer the device reports, and DeleteTexture after it must leave
    // the GL object alone.
    device->UnregisterNativeTexture(id);
    EXPECT_EQ(device->GetNativeTexturePointer(id), nullptr);
    device->DeleteTexture(id);
    EXPECT_EQ(glIsTexture(native), GL_TRUE) << "the GL texture stays its owner's";
    glDeleteTextures(1, &native);
    device->FreeTextureID(id);
}

namespace
{
// What the callback reaches through userData: the events it got, the parameters as they stood on
// entry, and the texels to hand over. A null data pointer stands for a plug-in that offers
// nothing.
struct PluginRecord
{
    std::vector<int> events;
    std::vector<GLESTextureUpdateParams> seen;
    const uint8_t* data = nullptr;
};

void PluginUpdate(int eventID, void* data)
{
    GLESTextureUpdateParams& params = *static_cast<GLESTextureUpdateParams*>(data);
    PluginRecord& record = *static_cast<PluginRecord*>(params.userData);
    record.events.push_back(eventID);
    // Copied before textureData is filled in below, so the record shows what the device passed and
    // not the callback's own answer.
    record.seen.push_back(params);
    // The pointer travels as a 64-bit integer and is not copied here, so the texels must outlive
    // the update call.
    if (eventID == kGLESTextureUpdateBegin && record.data != nullptr)
        params.textureData = uint64_t(uintptr_t(record.data));
}
}

TEST_F(TexturesGLESOnMesa, PluginUpdatesSeeBothEventsAndUploadWhatTheyGive)
{
    constexpr int kSide = 4;
    const std::vector<uint8_t> zeros(kSide * kSide * 4, 0);
    const std::vector<uint8_t> quadrants = MakeQuadrants(kSide);
    const TextureID id = device->CreateTextureID();
    device->UploadTexture2D(id, 2, kRGBA8, zeros.data(), zeros.size(), kSide, kSide, 1, 0);
    const GLuint name = GetTextureRecordGLES(id)->name;

    // Offering no data must still produce the closing event, so a plug-in can pair its work, and
    // must leave the texture as it was.
    PluginRecord noData;
    device->UpdateTextureByPluginCallback(id, reinterpret_cast<void*>(&PluginUpdate), 0, &noData);
    EXPECT_EQ(noData.events, (std::vector<int>{7, 8})) << "event 8 also when event 7 gave nothing";
    ASSERT_EQ(noData.seen.size(), 2u);
    EXPECT_EQ(noData.seen[0].textureID, id);
    EXPECT_EQ(noData.seen[0].format, uint32_t(kRGBA8));
    EXPECT_EQ(noData.seen[0].width, uint32_t(kSide));
    EXPECT_EQ(noData.seen[0].height, uint32_t(kSide));
    EXPECT_EQ(noData.seen[0].bytesPerPixel, 4u);
    EXPECT_EQ(noData.seen[0].textureData, 0u);
    EXPECT_EQ(ReadTextureLevel(device->GetApi(), name, GL_TEXTURE_2D, 0, 0, kSide, kSide), zeros);

    // The same update with texels to give: the level has to match them exactly after the call
    // returns.
    PluginRecord given;
    given.data = quadrants.data();
    device->UpdateTextureByPluginCallback(id, reinterpret_cast<void*>(&PluginUpdate), 0, &given);
    EXPECT_EQ(given.events, (std::vector<int>{7, 8}));
    EXPECT_EQ(ReadTextureLevel(device->GetApi(), name, GL_TEXTURE_2D, 0, 0, kSide, kSide), quadrants);

    PluginRecord unknown;
    // An ID that was created but had no upload has no record, and so no size or format to tell the
    // callback.
    device->UpdateTextureByPluginCallback(device->CreateTextureID(), reinterpret_cast<void*>(&PluginUpdate), 0, &unknown);
    EXPECT_TRUE(unknown.events.empty()) << "an id without a record calls nothing";
    device->DeleteTexture(id);
    device->FreeTextureID(id);
}

// Feeds UploadTextureLevels directly, with a hand-made record, to see which pointer each GL call
// received; reading texels back could not show that.
TEST(TexturesGLES, ACubeFallbackConvertsEveryFaceAndMipThroughOneBuffer)
{
    GLESScriptedLayer s;
    GLESBufferManager buffers(s.layer);
    GLESStateRecord state(s.layer, buffers);
    // The scripted capabilities are set both ways: RGB8 is unusable, and RGBA8 must be usable for
    // the fallback to have somewhere to go.
    s.Caps().formatUsage[kRGB8] &= ~1u;
    s.Caps().formatUsage[kRGBA8] |= 1u;
    constexpr int kSide = 4;
    constexpr int kMips = 3;
    const std::vector<uint8_t> data = MakeLevels(6, kSide, kSide, 1, kMips, 3);
    TextureRecordGLES record = {};
    record.name = 77;
    record.target = GL_TEXTURE_CUBE_MAP;
    // The third value is the distance between faces: a face has 16 + 4 + 1 = 21 texels, 63 bytes
    // in RGB8, and the six make 378. The converted total below is 6 x 21 x 4 = 504.
    const GLESTextureUpload upload = {data.data(), data.size(), data.size() / 6, kSide, kSide, 1, kMips};
    const uint64_t total = UploadTextureLevels(s.layer, state, record, kRGB8, upload);
    EXPECT_EQ(total, ChainBytes(6, kSide, kSide, 1, kMips, 4));
    EXPECT_EQ(record.depth, 6u);
    EXPECT_EQ(record.format, kRGBA8);
    // 6 faces x 3 mips, each from the one conversion buffer.
    std::vector<GLCallLog::Call> uploads = s.log.CallsOf("glTexSubImage2D");
    if (uploads.empty())
        uploads = s.log.CallsOf("glTexImage2D");
    ASSERT_EQ(uploads.size(), size_t(6 * kMips));
    const int64_t buffer = uploads[0].arguments.back();
    for (size_t i = 0; i < uploads.size(); ++i)
    {
        // Faces are the outer loop: with 3 mips per face, upload 7 is mip 1 of face 2.
        EXPECT_EQ(uploads[i].arguments[0], int64_t(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i / kMips)) << i;
        // One address for all 18 uploads means that each converted level overwrites the one
        // before, which works because GL has consumed client memory when the call returns.
        EXPECT_EQ(uploads[i].arguments.back(), buffer) << "upload " << i << " reads the conversion buffer";
    }
}

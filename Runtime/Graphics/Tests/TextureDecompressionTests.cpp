#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/MipSkip.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include <memory>
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
constexpr int32_t kRGBA8UNorm = 8;

std::vector<uint8_t> RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Every texture-format value and a few beyond: the decoded families answer true and write, every
// other value answers false and leaves the destination as it was.
TEST(TextureDecompression, OnlyTheDecodedFamiliesAreDecoded)
{
    const std::set<int32_t> decoded = {30, 31, 32, 33, 34, 41, 43, 45, 46, 47};
    const std::vector<uint8_t> src = RandomBytes(4096, 205);
    for (int32_t format = -2; format < kTextureFormatCount + 3; ++format)
    {
        std::vector<uint8_t> dst(8 * 8 * 4, 0xEE);
        const bool result = DecompressTextureImage(format, 8, 8, src.data(), kTexFormatRGBA32, 8, 8, dst.data());
        EXPECT_EQ(result, decoded.count(format) == 1) << format;
        if (result)
            EXPECT_NE(dst, std::vector<uint8_t>(dst.size(), 0xEE)) << format;
        else
            EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 0xEE)) << format;
    }
}

TEST(TextureDecompression, DestinationFormatsChooseTheEACLayoutAndNothingElse)
{
    const std::vector<uint8_t> src = RandomBytes(4 * 16, 41);
    // EAC into one or two bytes a pixel, against the RGBA32 decode of the same blocks.
    std::vector<uint8_t> rgbaR(64 * 4), rgbaRG(64 * 4), r8(64), rg16(64 * 2);
    ASSERT_TRUE(DecompressTextureImage(41, 8, 8, src.data(), kTexFormatRGBA32, 8, 8, rgbaR.data()));
    ASSERT_TRUE(DecompressTextureImage(41, 8, 8, src.data(), 63, 8, 8, r8.data()));
    ASSERT_TRUE(DecompressTextureImage(43, 8, 8, src.data(), kTexFormatRGBA32, 8, 8, rgbaRG.data()));
    ASSERT_TRUE(DecompressTextureImage(43, 8, 8, src.data(), 62, 8, 8, rg16.data()));
    for (size_t i = 0; i < 64; ++i)
    {
        EXPECT_EQ(r8[i], rgbaR[i * 4]) << i;
        EXPECT_EQ(rgbaR[i * 4 + 1] | rgbaR[i * 4 + 2], 0) << i;
        EXPECT_EQ(rgbaR[i * 4 + 3], 255) << i;
        EXPECT_EQ(rg16[i * 2], rgbaRG[i * 4]) << i;
        EXPECT_EQ(rg16[i * 2 + 1], rgbaRG[i * 4 + 1]) << i;
        EXPECT_EQ(rgbaRG[i * 4 + 2], 0) << i;
        EXPECT_EQ(rgbaRG[i * 4 + 3], 255) << i;
    }
    // ETC1 data is the same data labelled ETC2 RGB; PVRTC ignores the destination format.
    for (const auto& same : {std::pair<int32_t, int32_t>{34, 45}, {32, 33}, {30, 31}})
    {
        std::vector<uint8_t> first(64 * 4, 1), second(64 * 4, 2);
        ASSERT_TRUE(DecompressTextureImage(same.first, 8, 8, src.data(), kTexFormatRGBA32, 8, 8, first.data()));
        ASSERT_TRUE(DecompressTextureImage(same.second, 8, 8, src.data(), same.first >= 30 && same.first <= 33 ? 63 : kTexFormatRGBA32,
                                           8, 8, second.data()));
        EXPECT_EQ(first, second) << same.first << " and " << same.second;
    }
    // A PVRTC image whose sides are not powers of two is refused with the destination untouched.
    std::vector<uint8_t> dst(12 * 8 * 4, 0xEE);
    EXPECT_FALSE(DecompressTextureImage(32, 12, 8, src.data(), kTexFormatRGBA32, 12, 8, dst.data()));
    EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 0xEE));
    // Empty levels of a decoded family decode to nothing and still answer true.
    EXPECT_TRUE(DecompressTextureImage(32, 0, 8, src.data(), kTexFormatRGBA32, 8, 8, dst.data()));
    EXPECT_TRUE(DecompressTextureImage(45, 8, 0, src.data(), kTexFormatRGBA32, 8, 8, dst.data()));
    EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 0xEE));
}

TEST(TextureDecompression, EachFamilyPrintsItsWarningLine)
{
    struct Case
    {
        int32_t format;
        const char* line;
    } cases[] = {
        {10, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {31, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {64, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {42, "WARNING: EAC texture format is not supported, decompressing texture\n"},
        {65, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
        {59, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
        {24, "WARNING: BC6H/BC7 texture format is not supported, decompressing texture\n"},
        {27, "WARNING: BC4/BC5 texture format is not supported, decompressing texture\n"},
        {28, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
        {2, "WARNING: Compressed texture format (2) is not supported, decompressing texture\n"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        PrintDecompressionWarning(c.format);
        ASSERT_EQ(log.Lines().size(), 1u) << c.format;
        EXPECT_EQ(log.Lines()[0].text, c.line);
        EXPECT_TRUE(log.Entries().empty()) << c.format;
    }
}

// The device's sampling bit of the format's exact graphics format decides; uncompressed formats never
// need decoding.
TEST(TextureDecompression, SoftwareDecompressionIsNeededWhereTheDeviceCannotSample)
{
    GraphicsCapsScope scope;
    GraphicsCaps& caps = GraphicsCaps::Instance();
    for (uint32_t& usage : caps.formatUsage)
        usage = 0;
    for (int32_t format : {4, 60, 61, 1, 20})
        EXPECT_FALSE(IsSoftwareDecompressionNeeded(format, false)) << format;
    EXPECT_TRUE(IsSoftwareDecompressionNeeded(45, false));
    EXPECT_TRUE(IsSoftwareDecompressionNeeded(45, true));
    caps.formatUsage[GetGraphicsFormat(45, false)] = 1;
    EXPECT_FALSE(IsSoftwareDecompressionNeeded(45, false));
    EXPECT_TRUE(IsSoftwareDecompressionNeeded(45, true)) << "the sRGB format is another format";
    // Another usage bit, or a supported fallback, is not sampling the format itself.
    caps.formatUsage[GetGraphicsFormat(32, false)] = 2;
    caps.formatUsage[kRGBA8UNorm] = 1;
    EXPECT_TRUE(IsSoftwareDecompressionNeeded(32, false));
}

// The OpenGL ES upload converts through here: every slice of a 3-slice ETC2 array decodes as its
// own image.
TEST(TextureDecompression, ConversionDecodesEverySlice)
{
    constexpr int kSide = 8;
    const size_t sliceBytes = size_t(kSide / 4 * kSide / 4 * 16);
    const std::vector<uint8_t> src = RandomBytes(3 * sliceBytes, 47);
    std::vector<uint8_t> dst(3 * kSide * kSide * 4, 0xEE);
    LogCapture log;
    ConvertGraphicsFormatImage(GetGraphicsFormat(47, false), src.data(), kRGBA8UNorm, dst.data(), kSide, kSide, 3);
    EXPECT_EQ(log.Text(), "");
    for (int slice = 0; slice < 3; ++slice)
    {
        std::vector<uint8_t> alone(kSide * kSide * 4);
        ASSERT_TRUE(DecompressTextureImage(47, kSide, kSide, src.data() + slice * sliceBytes, kTexFormatRGBA32, kSide, kSide, alone.data()));
        EXPECT_EQ(std::vector<uint8_t>(dst.begin() + slice * kSide * kSide * 4, dst.begin() + (slice + 1) * kSide * kSide * 4), alone)
            << "slice " << slice;
    }
}

TEST(DecompressionFormat, BC6HKeepsHalfFloatsWhereTheDeviceSamplesThem)
{
    GraphicsCapsScope scope;
    GraphicsCaps& caps = GraphicsCaps::Instance();
    constexpr int32_t kRGBA16SFloat = 48;
    caps.formatUsage[kRGBA16SFloat] = 0;
    for (int32_t format : {24, 25, 10, 45, 48, 4})
        EXPECT_EQ(GetDecompressionFormat(format), kTexFormatRGBA32) << format;
    caps.formatUsage[kRGBA16SFloat] = 2;  // rendering only
    EXPECT_EQ(GetDecompressionFormat(24), kTexFormatRGBA32);
    caps.formatUsage[kRGBA16SFloat] = 1;
    EXPECT_EQ(GetDecompressionFormat(24), 17);
    EXPECT_EQ(GetDecompressionFormat(25), kTexFormatRGBA32);
}

TEST(DecompressionFormat, ClearingTheResourceIDMapTwiceFreesItsPagesOnce)
{
    std::unique_ptr<ResourceIDMap> map(new ResourceIDMap());
    int object = 0;
    UpdateResource(*map, 5, &object);
    UpdateResource(*map, 300000, &object);
    map->ClearResourceIDMap();
    EXPECT_FALSE(map->HasPage(0));
    EXPECT_FALSE(map->HasPage(300000 / ResourceIDMap::kPageSize));
    EXPECT_EQ(map->Get(5), nullptr);
    map->ClearResourceIDMap();
    EXPECT_EQ(map->Get(300000), nullptr);
    // The map serves again after a clear, from fresh pages.
    UpdateResource(*map, 7, &object);
    EXPECT_EQ(map->Get(7), &object);
    EXPECT_EQ(map->Get(5), nullptr);
    map->ClearResourceIDMap();
}
}

/*
 * Checks the CPU texture decoders and the decisions made around them without drawing anything.
 * ASTC results are held against CodecDecode on blocks from EncodeASTC, while the ETC, EAC and
 * PVRTC tests decode seeded random bytes in two ways and compare the results. Many destinations
 * start as 0xEE, so that bytes a decoder should leave alone can be told from written ones. The
 * capability tests edit the shared GraphicsCaps instance inside a GraphicsCapsScope, then ask
 * which formats need decoding and into what. The last test is about ResourceIDMap and has nothing
 * to do with decoding.
 */
#include <gtest/gtest.h>
#include <thread>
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
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/Tests/ASTCTestCodec.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
using ASTCTestCodec::CodecDecode;
using ASTCTestCodec::EncodeASTC;
using ASTCTestCodec::Picture;
// A graphics format number, not a texture format: the two are numbered separately, and
// GetGraphicsFormat maps one to the other.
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
    // The gaps are deliberate parts of the check: 42 and 44, for instance, sit among the EAC
    // values but must answer false.
    const std::set<int32_t> decoded = {30, 31, 32, 33, 34, 41, 43, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59};
    // Far more than any of these formats needs for 8 x 8 pixels; at 16 bytes per 4 x 4 block the
    // image takes 64.
    const std::vector<uint8_t> src = RandomBytes(4096, 205);
    for (int32_t format = -2; format < kTextureFormatCount + 3; ++format)
    {
        std::vector<uint8_t> dst(8 * 8 * 4, 0xEE);
        const bool result = DecompressTextureImage(format, 8, 8, src.data(), kTexFormatRGBA32, 8, 8, dst.data());
        EXPECT_EQ(result, decoded.count(format) == 1) << format;
        // Inequality proves only that something was written. The correctness of the pixels is left
        // to the other tests.
        if (result)
            EXPECT_NE(dst, std::vector<uint8_t>(dst.size(), 0xEE)) << format;
        else
            EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 0xEE)) << format;
    }
}

TEST(TextureDecompression, DestinationFormatsChooseTheEACLayoutAndNothingElse)
{
    // Four 4 x 4 blocks cover 8 x 8 pixels. Sixteen bytes each suits format 43; format 41 has
    // 8-byte blocks and reads just the first half.
    const std::vector<uint8_t> src = RandomBytes(4 * 16, 41);
    // EAC into one or two bytes a pixel, against the RGBA32 decode of the same blocks.
    std::vector<uint8_t> rgbaR(64 * 4), rgbaRG(64 * 4), r8(64), rg16(64 * 2);
    ASSERT_TRUE(DecompressTextureImage(41, 8, 8, src.data(), kTexFormatRGBA32, 8, 8, rgbaR.data()));
    // Destination format 63 takes one byte a pixel and 62, below, takes two, so these buffers are
    // smaller than the RGBA ones.
    ASSERT_TRUE(DecompressTextureImage(41, 8, 8, src.data(), 63, 8, 8, r8.data()));
    ASSERT_TRUE(DecompressTextureImage(43, 8, 8, src.data(), kTexFormatRGBA32, 8, 8, rgbaRG.data()));
    ASSERT_TRUE(DecompressTextureImage(43, 8, 8, src.data(), 62, 8, 8, rg16.data()));
    for (size_t i = 0; i < 64; ++i)
    {
        EXPECT_EQ(r8[i], rgbaR[i * 4]) << i;
        // Channels missing from the source must come out as 0 and alpha as 255. OR-ing the two
        // bytes tests both for zero at once.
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
        // The two buffers start with different values, so a pixel that neither decode writes makes
        // the comparison fail instead of passing by accident.
        std::vector<uint8_t> first(64 * 4, 1), second(64 * 4, 2);
        ASSERT_TRUE(DecompressTextureImage(same.first, 8, 8, src.data(), kTexFormatRGBA32, 8, 8, first.data()));
        // The PVRTC pairs ask for the one-byte format 63 here but RGBA32 above. Equal results show
        // that four bytes a pixel are written either way, which is why second keeps its full size.
        ASSERT_TRUE(DecompressTextureImage(same.second, 8, 8, src.data(), same.first >= 30 && same.first <= 33 ? 63 : kTexFormatRGBA32,
                                           8, 8, second.data()));
        EXPECT_EQ(first, second) << same.first << " and " << same.second;
    }
    // A PVRTC image whose sides are not powers of two is refused with the destination untouched.
    std::vector<uint8_t> dst(12 * 8 * 4, 0xEE);
    // 12 is the side that breaks the rule; 8 is a power of two.
    EXPECT_FALSE(DecompressTextureImage(32, 12, 8, src.data(), kTexFormatRGBA32, 12, 8, dst.data()));
    EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 0xEE));
    // Empty levels of a decoded family decode to nothing and still answer true.
    EXPECT_TRUE(DecompressTextureImage(32, 0, 8, src.data(), kTexFormatRGBA32, 8, 8, dst.data()));
    EXPECT_TRUE(DecompressTextureImage(45, 8, 0, src.data(), kTexFormatRGBA32, 8, 8, dst.data()));
    // dst has been through the refused call and both empty ones by now, so this covers all three.
    EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 0xEE));
}

// The six footprints at a size that is no multiple of any of them; the RGB and RGBA formats of a
// footprint decode the same blocks alike.
TEST(TextureDecompression, ASTCDecodesAsTheCodecDoes)
{
    // Both sides are prime. With footprint 4 the image needs 6 x 5 blocks, the last column holding
    // 3 pixels and the last row 1, so the clipping of edge blocks is tested too.
    constexpr int kWidth = 23, kHeight = 17;
    const int sides[6] = {4, 5, 6, 8, 10, 12};
    for (int i = 0; i < 6; ++i)
    {
        const std::vector<uint8_t> blocks = EncodeASTC(Picture(kWidth, kHeight, true), kWidth, kHeight, sides[i]);
        const std::vector<uint8_t> codec = CodecDecode(blocks, kWidth, kHeight, sides[i]);
        // 48 + i and 54 + i are the RGB and RGBA formats of footprint sides[i], so the order of
        // sides matters.
        for (int32_t format : {48 + i, 54 + i})
        {
            std::vector<uint8_t> ours(size_t(kWidth * kHeight * 4), 0xEE);
            LogCapture log;
            ASSERT_TRUE(DecompressTextureImage(format, kWidth, kHeight, blocks.data(), kTexFormatRGBA32, kWidth, kHeight, ours.data()))
                << format;
            EXPECT_EQ(ours, codec) << format;
            // A successful decode must also be silent.
            EXPECT_EQ(log.Text(), "");
        }
    }
}

TEST(TextureDecompression, ASTCRowsLandAtTheDestinationPitchAndANarrowDestinationIsRefused)
{
    // 5 x 5 blocks over a 7 x 7 image: 2 x 2 blocks, 7 rows of 28 bytes into rows 40 bytes apart.
    const std::vector<uint8_t> blocks = EncodeASTC(Picture(7, 7, true), 7, 7, 5);
    // Seven pixels at five a block round up to 2 blocks each way, at 16 bytes a block whatever the
    // footprint.
    ASSERT_EQ(blocks.size(), 4u * 16u);
    const std::vector<uint8_t> decoded = CodecDecode(blocks, 7, 7, 5);
    std::vector<uint8_t> dst(10 * 9 * 4, 0xEE);
    ASSERT_TRUE(DecompressTextureImage(49, 7, 7, blocks.data(), kTexFormatRGBA32, 10, 9, dst.data()));
    for (int row = 0; row < 9; ++row)
        for (int b = 0; b < 40; ++b)
        {
            // Source rows are 28 bytes and destination rows 40: byte 3 of row 2 is dst[83] and
            // comes from decoded[59]. Bytes 28 to 39 of each row, and rows 7 and 8, must still be
            // 0xEE.
            const uint8_t expected = row < 7 && b < 28 ? decoded[size_t(row * 28 + b)] : 0xEE;
            ASSERT_EQ(dst[size_t(row * 40 + b)], expected) << "row " << row << " byte " << b;
        }
    // A shorter destination takes its own rows only.
    std::vector<uint8_t> shorter(7 * 4 * 4 + 16, 0xEE);
    // The destination has 4 rows of 28 bytes, 112 in all. The 16 bytes after them are a guard that
    // shows whether a fifth row was written.
    ASSERT_TRUE(DecompressASTCImage(blocks.data(), 7, 7, 7, 4, shorter.data(), 5, 5));
    EXPECT_EQ(std::vector<uint8_t>(shorter.begin(), shorter.begin() + 7 * 4 * 4), std::vector<uint8_t>(decoded.begin(), decoded.begin() + 7 * 4 * 4));
    EXPECT_EQ(std::vector<uint8_t>(shorter.end() - 16, shorter.end()), std::vector<uint8_t>(16, 0xEE));
    // A destination narrower than the image copies nothing.
    std::vector<uint8_t> narrow(6 * 7 * 4, 0xEE);
    // Six pixels cannot hold a row of seven. The call must fail before it writes anything, not
    // crop the rows.
    EXPECT_FALSE(DecompressTextureImage(49, 7, 7, blocks.data(), kTexFormatRGBA32, 6, 7, narrow.data()));
    EXPECT_EQ(narrow, std::vector<uint8_t>(narrow.size(), 0xEE));
}

TEST(TextureDecompression, TheASTCDecoderIsMadeOnceWhateverTheThreads)
{
    std::vector<std::thread> threads;
    // Bytes, not bool: std::vector<bool> packs its elements into shared words, so threads writing
    // neighbouring results would race.
    std::vector<uint8_t> results(4, 0);
    const std::vector<uint8_t> blocks = EncodeASTC(Picture(12, 12, false), 12, 12, 6);
    const std::vector<uint8_t> expected = CodecDecode(blocks, 12, 12, 6);
    // t is captured by value because the loop changes it while the threads run. The blocks and the
    // expected pixels are shared, but only read.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            InitASTCDecoderOnce();
            std::vector<uint8_t> out(12 * 12 * 4);
            // The terms run left to right, so a decode is tried only once the decoder reports
            // itself ready. The outcome is stored as 0 or 1 and asserted on the main thread.
            results[size_t(t)] = IsASTCDecoderInitialised() && DecompressTextureImage(50, 12, 12, blocks.data(), 4, 12, 12, out.data()) &&
                                 out == expected;
        });
    // Joining comes before the results are read; it makes the threads' writes visible and keeps
    // the captured locals alive long enough.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(results, std::vector<uint8_t>(4, 1));
}

TEST(TextureDecompression, TheASTCErrorHookPrintsTheKitsFileAndLine)
{
    LogCapture log;
    ReportASTCInternalError("Kit.cpp", 321);
    // Asserted, not expected, because the next line indexes the first element.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "ASTCenc: Internal error: File=Kit.cpp Line=321\n");
}

// The region reader decodes the blocks under a rectangle: 3 x 3 pixels at (5, 5) of a 6 x 6-block
// texture straddle four blocks.
TEST(TextureDecompression, ARegionOfAnASTCTextureReadsItsDecodedPixels)
{
    const std::vector<uint8_t> blocks = EncodeASTC(Picture(12, 12, true), 12, 12, 6);
    const std::vector<uint8_t> decoded = CodecDecode(blocks, 12, 12, 6);
    std::vector<ColorRGBA32> colors(9);
    // Format 56 is the RGBA one with 6 x 6 blocks. Columns and rows 5 to 7 cross the block edge at
    // 6, so pixel 5 comes from one block and pixels 6 and 7 from the next.
    ASSERT_TRUE(GetImagePixels32(blocks.data(), 12, 12, 56, 5, 5, 3, 3, colors.data()));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
        {
            // Maps a pixel of the region to the full image: (0, 0) is at (5 * 12 + 5) * 4 = byte
            // 260. The region's own rows are packed 3 pixels wide.
            const uint8_t* p = &decoded[size_t(((5 + y) * 12 + 5 + x) * 4)];
            const ColorRGBA32& c = colors[size_t(y * 3 + x)];
            // Comparing vectors of int makes a failure print all four channels as numbers.
            EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{p[0], p[1], p[2], p[3]})) << x << "," << y;
        }
}

TEST(TextureDecompression, EachFamilyPrintsItsWarningLine)
{
    // A warning does not imply a decoder: 10, 24, 27, 28, 42, 64 and 65 get a family's line
    // although DecompressTextureImage refuses them. Format 2 belongs to no named family, so its
    // line carries the number.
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
        // The warning must appear as a captured line without also producing an entry.
        EXPECT_TRUE(log.Entries().empty()) << c.format;
    }
}

// The device's sampling bit of the format's exact graphics format decides; uncompressed formats never
// need decoding.
TEST(TextureDecompression, SoftwareDecompressionIsNeededWhereTheDeviceCannotSample)
{
    GraphicsCapsScope scope;
    GraphicsCaps& caps = GraphicsCaps::Instance();
    // With every usage cleared the device can sample nothing, so the uncompressed formats below
    // must answer false without relying on its capabilities.
    for (uint32_t& usage : caps.formatUsage)
        usage = 0;
    for (int32_t format : {4, 60, 61, 1, 20})
        EXPECT_FALSE(IsSoftwareDecompressionNeeded(format, false)) << format;
    EXPECT_TRUE(IsSoftwareDecompressionNeeded(45, false));
    EXPECT_TRUE(IsSoftwareDecompressionNeeded(45, true));
    // Bit 0 is the sampling bit. It is set for the linear format alone, which is what lets the
    // next two checks tell linear from sRGB.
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
    // Evaluates to 8 / 4 * 8 / 4 * 16 = 64 bytes: four 4 x 4 blocks of 16 bytes.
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
        // Slices lie back to back on both sides, 64 bytes apart in the source and 256 in the
        // output. Slice 1 is read from byte 64 and lands in bytes 256 to 511.
        EXPECT_EQ(std::vector<uint8_t>(dst.begin() + slice * kSide * kSide * 4, dst.begin() + (slice + 1) * kSide * kSide * 4), alone)
            << "slice " << slice;
    }
}

TEST(DecompressionFormat, BC6HKeepsHalfFloatsWhereTheDeviceSamplesThem)
{
    GraphicsCapsScope scope;
    GraphicsCaps& caps = GraphicsCaps::Instance();
    // Also a graphics format number. The 48 in the list below is a texture format, an ASTC one,
    // and has nothing to do with it.
    constexpr int32_t kRGBA16SFloat = 48;
    caps.formatUsage[kRGBA16SFloat] = 0;
    // With no half-float support every format falls back to RGBA32, 24 included.
    for (int32_t format : {24, 25, 10, 45, 48, 4})
        EXPECT_EQ(GetDecompressionFormat(format), kTexFormatRGBA32) << format;
    caps.formatUsage[kRGBA16SFloat] = 2;  // rendering only
    EXPECT_EQ(GetDecompressionFormat(24), kTexFormatRGBA32);
    caps.formatUsage[kRGBA16SFloat] = 1;
    // Once the sampling bit is set, 24 decodes to format 17 instead. Its neighbour 25 must not
    // follow, so the choice depends on the source format as well as on the device.
    EXPECT_EQ(GetDecompressionFormat(24), 17);
    EXPECT_EQ(GetDecompressionFormat(25), kTexFormatRGBA32);
}

TEST(DecompressionFormat, ClearingTheResourceIDMapTwiceFreesItsPagesOnce)
{
    std::unique_ptr<ResourceIDMap> map(new ResourceIDMap());
    // Only the address matters: Get is expected to hand back the same pointer, and the value is
    // not looked at.
    int object = 0;
    UpdateResource(*map, 5, &object);
    // An ID this far from 5 is meant to land on another page, so the clear has more than one page
    // to free.
    UpdateResource(*map, 300000, &object);
    map->ClearResourceIDMap();
    EXPECT_FALSE(map->HasPage(0));
    // Dividing an ID by kPageSize gives the index of its page. After the clear the page itself
    // must be gone, not just its entries.
    EXPECT_FALSE(map->HasPage(300000 / ResourceIDMap::kPageSize));
    EXPECT_EQ(map->Get(5), nullptr);
    // Had the first clear kept its page pointers, this one would free them again. Looking up an ID
    // whose page is gone must still give null.
    map->ClearResourceIDMap();
    EXPECT_EQ(map->Get(300000), nullptr);
    // The map serves again after a clear, from fresh pages.
    UpdateResource(*map, 7, &object);
    EXPECT_EQ(map->Get(7), &object);
    // The old entry for 5 must not reappear once storing 7 has brought a page back.
    EXPECT_EQ(map->Get(5), nullptr);
    map->ClearResourceIDMap();
}
}

#include <gtest/gtest.h>
#include <array>
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/PVRTCDecompression.h"

namespace
{
typedef std::array<int, 4> Pixel;

struct Block
{
    uint32_t modulation;
    uint32_t colors;  // colour B in the high half, colour A (and the mode flag in bit 0) in the low half
};

// Blocks given in their stored order, both words little-endian.
std::vector<uint8_t> BlockData(const std::vector<Block>& blocks)
{
    std::vector<uint8_t> data;
    for (const Block& b : blocks)
        for (uint32_t word : {b.modulation, b.colors})
            for (int i = 0; i < 4; ++i)
                data.push_back(uint8_t(word >> (8 * i)));
    return data;
}

// An opaque half with 5-bit R and G; colour B keeps 5 blue bits, colour A the top 4 of them.
constexpr uint32_t Opaque(uint32_t r, uint32_t g, uint32_t b)
{
    return 0x8000u | r << 10 | g << 5 | b;
}

std::vector<Pixel> Decode(bool twoBit, const std::vector<uint8_t>& data, int width, int height)
{
    std::vector<uint8_t> dst(size_t(width * height * 4), 0xEE);
    EXPECT_TRUE(DecompressPVRTCImage(twoBit, data.data(), width, height, width, dst.data()));
    std::vector<Pixel> pixels;
    for (size_t i = 0; i < dst.size(); i += 4)
        pixels.push_back({dst[i], dst[i + 1], dst[i + 2], dst[i + 3]});
    return pixels;
}

TEST(PVRTCDecompression, BlockNumbersInterleaveTheCoordinatesOfTheSmallerSide)
{
    struct Case
    {
        uint32_t blocksX, blocksY, bx, by, number;
    } cases[] = {
        // 64 x 32 pixels in 4-bit mode: three shared bits, then bx's high bits above bit 6.
        {16, 8, 0, 0, 0},
        {16, 8, 0, 1, 1},
        {16, 8, 1, 0, 2},
        {16, 8, 7, 7, 63},
        {16, 8, 8, 0, 64},
        {16, 8, 9, 5, 83},
        {16, 8, 15, 7, 127},
        // A tall grid carries by's high bits instead.
        {2, 8, 1, 5, 11},
        {2, 8, 0, 7, 13},
        {2, 2, 1, 1, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PVRTCTwiddleY(c.blocksY, c.blocksX, c.by) + PVRTCTwiddleX(c.blocksY, c.blocksX, c.bx), c.number)
            << c.blocksX << " x " << c.blocksY << " block (" << c.bx << ", " << c.by << ")";
}

TEST(PVRTCDecompression, ColourHalvesUnpackToFiveBitColoursAndFourBitAlpha)
{
    struct Case
    {
        uint32_t colors;
        int expected[8];
    } cases[] = {
        {0xFFFFFFFFu, {31, 31, 31, 15, 31, 31, 31, 15}},
        {0x00000000u, {0, 0, 0, 0, 0, 0, 0, 0}},
        // Opaque: colour A's blue is the 4-bit field of bits 4-1 widened; the flag bit is not part of it.
        {Opaque(5, 10, 20) << 16 | Opaque(1, 2, 0xB << 1) | 1u, {1, 2, 23, 15, 5, 10, 20, 15}},
        // Translucent: alpha 3 << 1; 4-bit R and G widened; colour A's blue is the 3-bit field of
        // bits 3-1 widened, colour B's the 4-bit field of bits 3-0.
        {0x392B392Bu, {19, 4, 22, 6, 19, 4, 23, 6}},
    };
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> data = BlockData({{0, c.colors}});
        int out[8];
        UnpackPVRTCColors(data.data(), out);
        EXPECT_EQ(std::vector<int>(out, out + 8), std::vector<int>(c.expected, c.expected + 8)) << std::hex << c.colors;
    }
}

// With modulation 0 every pixel is its interpolated colour A.
TEST(PVRTCDecompression, PixelsInterpolateTheirFourNeighbourBlocksWithWrapAround)
{
    // A 1 x 1 image is decoded from four blocks, all weighted alike (fx = fy = 2).
    {
        // Colour A's blue keeps 4 bits: 30 widens back to 31.
        const std::vector<uint8_t> data = BlockData({{0, Opaque(0, 16, 30)}, {0, Opaque(0, 16, 0)}, {0, Opaque(31, 16, 0)}, {0, Opaque(31, 16, 0)}});
        EXPECT_EQ(Decode(false, data, 1, 1), (std::vector<Pixel>{{127, 132, 63, 255}}));
    }
    // 8 x 8: red is 31 in the blocks of column 0, green 31 in those of row 0 (block (bx, by) is
    // number by + 2 bx). Pixel (0, 0) takes blocks (1, 1), (0, 1), (1, 0), (0, 0) as its four.
    const std::vector<uint8_t> data = BlockData({{0, Opaque(31, 31, 0)}, {0, Opaque(31, 0, 0)}, {0, Opaque(0, 31, 0)}, {0, Opaque(0, 0, 0)}});
    const std::vector<Pixel> pixels = Decode(false, data, 8, 8);
    struct Case
    {
        int x, y, red, green;
    } cases[] = {
        {0, 0, 127, 127},  // all four alike
        {1, 0, 191, 127},  // 6 + 6 of 16 from column 0
        {2, 0, 255, 127},  // column 0 only
        {5, 0, 63, 127},   // 2 + 2 of 16 from column 0
        {6, 0, 0, 127},
        {0, 1, 127, 191},  // 3 of 4 from row 0, wrapped from the bottom
        {0, 2, 127, 255},
        {2, 2, 255, 255},  // block (0, 0) alone
        {6, 6, 0, 0},      // block (1, 1) alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixels[size_t(c.y * 8 + c.x)], (Pixel{c.red, c.green, 0, 255})) << "(" << c.x << ", " << c.y << ")";
}

TEST(PVRTCDecompression, TwoBitImagesUseBlocksOfEightByFour)
{
    // 16 x 8 in 2-bit mode: a 2 x 2 grid. Pixels at (4 + 8 bx, 2 + 4 by) take their own block's
    // colours alone; block (0, 0) sets its modulation bit there (row 2, column 4: bit 20), so that
    // pixel shows colour B, the others colour A.
    const std::vector<uint8_t> data = BlockData({{1u << 20, Opaque(0, 0, 31) << 16 | Opaque(31, 0, 0)},
                                                 {0, Opaque(0, 0, 31) << 16 | Opaque(0, 31, 0)},
                                                 {0, Opaque(0, 0, 31) << 16 | Opaque(16, 16, 0)},
                                                 {0, Opaque(0, 0, 31) << 16 | Opaque(0, 0, 0)}});
    const std::vector<Pixel> pixels = Decode(true, data, 16, 8);
    EXPECT_EQ(pixels[2 * 16 + 4], (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixels[6 * 16 + 4], (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pixels[2 * 16 + 12], (Pixel{132, 132, 0, 255}));
    EXPECT_EQ(pixels[6 * 16 + 12], (Pixel{0, 0, 0, 255}));
}

TEST(PVRTCDecompression, ModulationWeightsOfEveryBlockMode)
{
    // Four equal blocks, colour A black and colour B white: a pixel is 255 x weight / 8. The
    // stored values around pixel (1, 2) of an interpolated 2-bit block: left 3, right 1, up and
    // down 0.
    const uint32_t kBlackToWhite = 0xFFFFu << 16 | Opaque(0, 0, 0);
    const uint32_t kAround = 3u << 16 | 1u << 18;
    struct Case
    {
        const char* mode;
        bool twoBit;
        Block block;
        int x, y;
        Pixel expected;
    } cases[] = {
        {"4-bit, value 1", false, {0x55555555u, kBlackToWhite}, 1, 1, {95, 95, 95, 255}},
        {"4-bit, value 2", false, {0xAAAAAAAAu, kBlackToWhite}, 1, 1, {159, 159, 159, 255}},
        {"4-bit punch-through, value 1", false, {0x55555555u, kBlackToWhite | 1u}, 1, 1, {127, 127, 127, 255}},
        {"4-bit punch-through, value 2", false, {0xAAAAAAAAu, kBlackToWhite | 1u}, 1, 1, {127, 127, 127, 0}},
        {"2-bit direct, bit 0", true, {0xFFFFFDFFu, kBlackToWhite}, 1, 1, {0, 0, 0, 255}},
        {"2-bit direct, bit 1", true, {0x00000200u, kBlackToWhite}, 1, 1, {255, 255, 255, 255}},
        {"2-bit both axes", true, {kAround, kBlackToWhite | 1u}, 1, 2, {95, 95, 95, 255}},
        {"2-bit horizontal", true, {kAround | 1u, kBlackToWhite | 1u}, 1, 2, {191, 191, 191, 255}},
        {"2-bit vertical", true, {kAround | 1u | 1u << 20, kBlackToWhite | 1u}, 1, 2, {0, 0, 0, 255}},
        {"2-bit stored value", true, {kAround | 1u, kBlackToWhite | 1u}, 0, 2, {255, 255, 255, 255}},
        // The first stored value's low bit chose the mode: it reads as its high bit (0 here).
        {"2-bit first stored value", true, {kAround | 1u, kBlackToWhite | 1u}, 0, 0, {0, 0, 0, 255}},
    };
    for (const Case& c : cases)
    {
        const int width = c.twoBit ? 16 : 8;
        const std::vector<Pixel> pixels = Decode(c.twoBit, BlockData({c.block, c.block, c.block, c.block}), width, 8);
        EXPECT_EQ(pixels[size_t(c.y * width + c.x)], c.expected) << c.mode;
    }
    // A punch-through block of value 2 throughout is the average of its colours, transparent.
    const uint32_t redAndCyan = Opaque(0, 31, 31) << 16 | Opaque(31, 0, 0) | 1u;
    const std::vector<Pixel> pixels = Decode(false, BlockData({{0xAAAAAAAAu, redAndCyan}, {0xAAAAAAAAu, redAndCyan},
                                                               {0xAAAAAAAAu, redAndCyan}, {0xAAAAAAAAu, redAndCyan}}),
                                             8, 8);
    EXPECT_EQ(pixels, std::vector<Pixel>(64, Pixel{127, 127, 127, 0}));
}

TEST(PVRTCDecompression, SizesThatAreNotPowersOfTwoAreRefusedUntouched)
{
    // Enough blocks for the largest size asked, so a refusal is the size rule and not the data.
    const std::vector<uint8_t> data(16 * 16 * 8, 0x5A);
    struct Case
    {
        bool twoBit;
        int width, height, dstWidth;
    } cases[] = {{false, 12, 8, 12}, {false, 8, 6, 8}, {true, 24, 16, 24}, {false, 0, 8, 8}, {false, 8, -4, 8}, {false, 16, 16, 8}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> dst(64 * 64 * 4, 0xEE);
        EXPECT_FALSE(DecompressPVRTCImage(c.twoBit, data.data(), c.width, c.height, c.dstWidth, dst.data())) << c.width << " x " << c.height;
        EXPECT_EQ(dst, std::vector<uint8_t>(64 * 64 * 4, 0xEE));
    }
    // A destination wider than the image keeps the bytes between its rows.
    std::vector<uint8_t> dst(6 * 4 * 4, 0xEE);
    ASSERT_TRUE(DecompressPVRTCImage(false, data.data(), 4, 4, 6, dst.data()));
    for (int y = 0; y < 4; ++y)
        for (int b = 16; b < 24; ++b)
            EXPECT_EQ(dst[size_t(y * 24 + b)], 0xEE) << y;
}
}

/*
 * Feeds hand-built and generated compressed blocks to the ETC2 and EAC decoders and compares the
 * bytes they write with values known in advance. Source blocks are built as 64-bit words, which
 * AppendBlock serialises, and EACWord packs the fields of an EAC word. Destinations are filled
 * with 0xEE before decoding, so bytes a decoder skips or should not touch can be told from its
 * output. The tests on colours, modifiers and channels use one 4 x 4 block and check exact values;
 * the clipping test uses larger images and compares each decoder with its own whole-block output.
 */
#include <gtest/gtest.h>
#include <array>
#include <cstdint>
#include <random>
#include <vector>
#include "Runtime/Graphics/ETCDecompression.h"

namespace
{
// Holds ints although the decoders write bytes: a failed EXPECT_EQ then prints the channels as
// plain numbers, and bytes widen into it without a narrowing error.
typedef std::array<int, 4> Pixel;

// Block words as the format stores them: most significant byte first.
void AppendBlock(std::vector<uint8_t>& data, uint64_t word)
{
    // Shifting gives the same bytes on little-endian and big-endian hosts, which copying the
    // word's memory would not. 0x6420E00000000000 becomes 0x64, 0x20, 0xE0 and five zeros.
    for (int i = 7; i >= 0; --i)
        data.push_back(uint8_t(word >> (8 * i)));
}

// Decodes a single block into a 4 x 4 destination and returns the pixel at (x, y), both 0 to 3.
// The signature fits the decoders whose leading int32_t is the bytes per pixel, passed as 4, so
// pixel (x, y) starts at byte (4y + x) * 4 and (3, 3) at byte 60 of 64. A channel left unwritten
// comes back as 238, which no expected colour in these tables contains.
Pixel DecodedPixel(void (*decompress)(int32_t, void*, const void*, int, int, int, int), uint64_t word, int x, int y)
{
    std::vector<uint8_t> src;
    AppendBlock(src, word);
    std::vector<uint8_t> dst(64, 0xEE);
    decompress(4, dst.data(), src.data(), 4, 4, 4, 4);
    const uint8_t* p = &dst[size_t(y * 4 + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Index pattern of the colour cases: pixels (0, 0) to (3, 0) take indices 0, 1, 2, 3.
constexpr uint64_t kIndices0123 = 0x11001010ull;

// Each mode of the colour block, values worked out by hand from the block's fields.
TEST(ETCDecompression, EveryColourModeDecodesItsFields)
{
    // The upper 32 bits of the word carry bases, tables or distance, and the lower 32 the pixel
    // indices, so x picks the index on row 0 and every pixel below that row has index 0. Planar
    // words are written whole because their lower half holds colour fields instead. Example for
    // the first block: table 0 adds 2, 8, -2, -8 for indices 0 to 3, so (136, 68, 255) at index 1
    // gives (144, 76, 255) with blue clamped.
    struct Case
    {
        const char* mode;
        uint64_t word;
        int x, y;
        Pixel expected;
    } cases[] = {
        // Bases (136, 68, 255) and (255, 136, 68), tables 0 and 7, halves side by side.
        {"individual", 0x8F48F41Cull << 32 | kIndices0123, 0, 0, {138, 70, 255, 255}},
        {"individual", 0x8F48F41Cull << 32 | kIndices0123, 1, 0, {144, 76, 255, 255}},
        {"individual", 0x8F48F41Cull << 32 | kIndices0123, 2, 0, {208, 89, 21, 255}},
        {"individual", 0x8F48F41Cull << 32 | kIndices0123, 3, 0, {72, 0, 0, 255}},
        // The same flipped: the halves lie one above the other.
        {"individual flipped", 0x8F48F41Dull << 32 | kIndices0123, 2, 0, {134, 66, 253, 255}},
        {"individual flipped", 0x8F48F41Dull << 32 | kIndices0123, 3, 0, {128, 60, 247, 255}},
        {"individual flipped", 0x8F48F41Dull << 32 | kIndices0123, 0, 2, {255, 183, 115, 255}},
        // Base (16, 31, 0) in 5 bits with differences (-3, 0, +3), tables 1 and 2.
        {"differential", 0x85F8032Aull << 32 | kIndices0123, 0, 0, {137, 255, 5, 255}},
        {"differential", 0x85F8032Aull << 32 | kIndices0123, 1, 0, {149, 255, 17, 255}},
        {"differential", 0x85F8032Aull << 32 | kIndices0123, 2, 0, {98, 246, 15, 255}},
        {"differential", 0x85F8032Aull << 32 | kIndices0123, 3, 0, {78, 226, 0, 255}},
        // Red overflows: bases (221, 34, 85) and (102, 136, 170), distance 32.
        {"T", 0xF92568ABull << 32 | kIndices0123, 0, 0, {221, 34, 85, 255}},
        {"T", 0xF92568ABull << 32 | kIndices0123, 1, 0, {134, 168, 202, 255}},
        {"T", 0xF92568ABull << 32 | kIndices0123, 2, 0, {102, 136, 170, 255}},
        {"T", 0xF92568ABull << 32 | kIndices0123, 3, 0, {70, 104, 138, 255}},
        // Green overflows: bases (153, 119, 170) >= (51, 68, 85), so the distance index is odd: 32.
        {"H", 0x4BF91A2Eull << 32 | kIndices0123, 0, 0, {185, 151, 202, 255}},
        {"H", 0x4BF91A2Eull << 32 | kIndices0123, 1, 0, {121, 87, 138, 255}},
        {"H", 0x4BF91A2Eull << 32 | kIndices0123, 2, 0, {83, 100, 117, 255}},
        {"H", 0x4BF91A2Eull << 32 | kIndices0123, 3, 0, {19, 36, 53, 255}},
        // The red bases swapped: (51, 119, 170) < (153, 68, 85), an even distance index: 23.
        {"H, first base smaller", 0x1BF94A2Eull << 32 | kIndices0123, 0, 0, {74, 142, 193, 255}},
        {"H, first base smaller", 0x1BF94A2Eull << 32 | kIndices0123, 3, 0, {130, 45, 62, 255}},
        // Blue overflows: origin (130, 32, 113), horizontal (255, 0, 255), vertical (0, 255, 0).
        {"planar", 0x4020FA7F01F81FC0ull, 0, 0, {130, 32, 113, 255}},
        {"planar", 0x4020FA7F01F81FC0ull, 3, 0, {224, 8, 220, 255}},
        {"planar", 0x4020FA7F01F81FC0ull, 0, 3, {33, 199, 28, 255}},
        {"planar", 0x4020FA7F01F81FC0ull, 3, 3, {126, 175, 135, 255}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DecodedPixel(DecompressETCImage, c.word, c.x, c.y), c.expected) << c.mode << " (" << c.x << ", " << c.y << ")";
        // ETC2 RGBA decodes the same colour block from its second half, the alpha from the first.
        std::vector<uint8_t> src;
        AppendBlock(src, 0x6420E00000000000ull);  // base 100, multiplier 2: pixel (0, 0) +28, the others -6
        AppendBlock(src, c.word);
        std::vector<uint8_t> dst(64, 0xEE);
        DecompressETC2RGBAImage(4, dst.data(), src.data(), 4, 4, 4, 4);
        const uint8_t* p = &dst[size_t(c.y * 4 + c.x) * 4];
        // The alpha word gives pixel (0, 0) index 7 and the rest index 0. In table 0 these are the
        // modifiers 14 and -3, hence 100 + 14 * 2 = 128 and 100 - 3 * 2 = 94. Index 0 is therefore
        // not "no change".
        const int alpha = c.x == 0 && c.y == 0 ? 128 : 94;
        // The parentheses around each Pixel are required: without them the preprocessor would
        // split the macro's arguments at the commas inside the braces.
        EXPECT_EQ((Pixel{p[0], p[1], p[2], p[3]}), (Pixel{c.expected[0], c.expected[1], c.expected[2], alpha})) << c.mode;
    }
}

TEST(ETCDecompression, PunchthroughBlocksWithoutTheOpaqueFlagHaveTransparentAndUnmodifiedPixels)
{
    // The differential case's fields; bit 33 is now the opaque flag.
    const uint64_t opaque = 0x85F8032Aull << 32 | kIndices0123;
    // Clears only bit 1 of the upper half (0x2A to 0x28), so bases and tables match the opaque
    // word. Red 16 widens to 132 and index 1 of table 1 adds 17, giving 149; in the right half red
    // 13 widens to 107 and index 3 of table 2 subtracts 29, giving 78.
    const uint64_t translucent = 0x85F80328ull << 32 | kIndices0123;
    struct Case
    {
        uint64_t word;
        int x;
        Pixel expected;
    } cases[] = {
        {opaque, 0, {137, 255, 5, 255}},
        {opaque, 2, {98, 246, 15, 255}},
        {translucent, 0, {132, 255, 0, 255}},  // even index: no modifier
        {translucent, 1, {149, 255, 17, 255}},
        {translucent, 2, {0, 0, 0, 0}},
        {translucent, 3, {78, 226, 0, 255}},
        // T mode without the flag: index 2 is transparent, the other paints stay.
        {0xF92568A9ull << 32 | kIndices0123, 1, {134, 168, 202, 255}},
        {0xF92568A9ull << 32 | kIndices0123, 2, {0, 0, 0, 0}},
        // Planar blocks stay opaque without the flag.
        {0x4020FA7D01F81FC0ull, 0, {130, 32, 113, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodedPixel(DecompressETC2PunchthroughImage, c.word, c.x, 0), c.expected) << std::hex << c.word << " x " << c.x;
}

// Packs base (8 bits), multiplier (4), table (4) and sixteen 3-bit indices from the top bit down.
// Nothing is masked, so a value beyond its width would corrupt the neighbouring field. Base 100,
// multiplier 2, table 0 and indices 7, 0, 0... yield 0x6420E00000000000, the alpha word used
// above.
uint64_t EACWord(int base, int multiplier, int table, const int (&indices)[16])
{
    uint64_t word = uint64_t(base) << 56 | uint64_t(multiplier) << 52 | uint64_t(table) << 48;
    // Index 0 lands in bits 47 to 45 and index 15 in bits 2 to 0.
    for (int p = 0; p < 16; ++p)
        word |= uint64_t(indices[p]) << (45 - 3 * p);
    return word;
}

TEST(ETCDecompression, EACValuesAreTheBasePlusTheScaledModifierClamped)
{
    // Uses each index twice, at p and 15 - p. Because it does not read the same by rows as by
    // columns, a decoder that swapped x and y would fail.
    const int ramp[16] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
    // Each value is base + multiplier * modifier, clamped to 0-255. With base 5 and multiplier 15,
    // modifier 2 gives 35, while -3 gives -40 and so 0. Multiplier 0 leaves the base in every
    // pixel, whatever the table.
    struct Case
    {
        int base, multiplier, table;
        int expected[8];  // by index 0-7
    } cases[] = {
        {250, 1, 0, {247, 244, 241, 235, 252, 255, 255, 255}},
        {128, 0, 5, {128, 128, 128, 128, 128, 128, 128, 128}},
        {5, 15, 0, {0, 0, 0, 0, 35, 80, 125, 215}},
        {100, 3, 13, {97, 94, 91, 70, 100, 103, 106, 127}},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> src;
        AppendBlock(src, EACWord(c.base, c.multiplier, c.table, ramp));
        std::vector<uint8_t> dst(16, 0xEE);
        DecompressEACRImage8(dst.data(), src.data(), 4, 4, 4, 4);
        for (int p = 0; p < 16; ++p)
        {
            const int x = p / 4, y = p % 4;  // pixel index p = 4x + y
            EXPECT_EQ(dst[size_t(y * 4 + x)], c.expected[ramp[p]]) << c.base << " index " << ramp[p];
        }
    }
}

TEST(ETCDecompression, EACChannelsLandInTheirDestinationBytes)
{
    // All indices equal, combined with multiplier 0, makes every pixel exactly the block's base,
    // so 200 marks red and 60 green wherever they land.
    const int flat[16] = {};
    std::vector<uint8_t> r, rg;
    AppendBlock(r, EACWord(200, 0, 0, flat));
    rg = r;
    AppendBlock(rg, EACWord(60, 0, 0, flat));
    struct Case
    {
        const char* what;
        void (*decompress)(void*, const void*, int, int, int, int);
        // A reference to r or rg, which must be fully built before the table is used and must
        // outlive it.
        const std::vector<uint8_t>& src;
        std::vector<uint8_t> pixel;
    } cases[] = {
        {"R into one byte", DecompressEACRImage8, r, {200}},
        {"R into four bytes", DecompressEACRImageRGBA, r, {200, 0, 0, 255}},
        {"RG into two bytes", DecompressEACRGImage16, rg, {200, 60}},
        {"RG into four bytes", DecompressEACRGImageRGBA, rg, {200, 60, 0, 255}},
    };
    for (const Case& c : cases)
    {
        const size_t size = c.pixel.size();
        // One byte beyond the sixteen pixels catches a decoder that writes more bytes per pixel
        // than its format has.
        std::vector<uint8_t> dst(16 * size + 1, 0xEE);
        c.decompress(dst.data(), c.src.data(), 4, 4, 4, 4);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(std::vector<uint8_t>(dst.begin() + i * size, dst.begin() + (i + 1) * size), c.pixel) << c.what << " pixel " << i;
        EXPECT_EQ(dst.back(), 0xEE) << c.what;
    }
}

// Images of partial blocks: an image-sized destination receives exactly the image's pixels, one
// rounded up to whole blocks every pixel of the blocks, and one smaller than the image only itself.
TEST(ETCDecompression, BlocksAreClippedAtTheDestinationEdges)
{
    // The common signature for the table below. The decoders with a leading bytes-per-pixel
    // argument are wrapped in lambdas that pass 4; as these capture nothing, they convert to plain
    // function pointers.
    typedef void (*Decompress)(void*, const void*, int, int, int, int);
    struct Format
    {
        const char* what;
        Decompress decompress;
        int blockBytes, pixelBytes;
    } formats[] = {
        {"ETC2 RGB", [](void* d, const void* s, int w, int h, int dw, int dh) { DecompressETCImage(4, d, s, w, h, dw, dh); }, 8, 4},
        {"ETC2 punch-through",
         [](void* d, const void* s, int w, int h, int dw, int dh) { DecompressETC2PunchthroughImage(4, d, s, w, h, dw, dh); }, 8, 4},
        {"ETC2 RGBA", [](void* d, const void* s, int w, int h, int dw, int dh) { DecompressETC2RGBAImage(4, d, s, w, h, dw, dh); }, 16, 4},
        {"EAC R8", DecompressEACRImage8, 8, 1},
        {"EAC R RGBA", DecompressEACRImageRGBA, 8, 4},
        {"EAC RG16", DecompressEACRGImage16, 16, 2},
        {"EAC RG RGBA", DecompressEACRGImageRGBA, 16, 4},
    };
    struct Size
    {
        int width, height, dstWidth, dstHeight;
    } sizes[] = {{2, 2, 2, 2}, {6, 6, 6, 6}, {6, 6, 8, 8}, {5, 3, 5, 3}, {8, 8, 6, 5}, {1, 7, 1, 7}};
    // The fixed seed makes every run decode the same blocks. The generator runs on across the
    // loops, so adding or reordering a format or size changes the data of the combinations after
    // it.
    std::mt19937 random(206);
    for (const Format& f : formats)
        for (const Size& s : sizes)
        {
            SCOPED_TRACE(::testing::Message() << f.what << " " << s.width << " x " << s.height << " into " << s.dstWidth << " x " << s.dstHeight);
            // Rounds up to whole blocks: 6 pixels need 2 blocks, 1 pixel needs 1.
            const int blocksX = (s.width + 3) / 4, blocksY = (s.height + 3) / 4;
            std::vector<uint8_t> src(size_t(blocksX * blocksY * f.blockBytes));
            for (uint8_t& b : src)
                b = uint8_t(random());
            // Every pixel of every block, decoded into a destination of whole blocks.
            const int fullWidth = blocksX * 4, fullHeight = blocksY * 4;
            std::vector<uint8_t> full(size_t(fullWidth * fullHeight * f.pixelBytes), 0xEE);
            // This reference comes from the decoder under test, so the test proves clipping and
            // placement only; the colour values are covered by the tests with fixed expectations.
            f.decompress(full.data(), src.data(), fullWidth, fullHeight, fullWidth, fullHeight);
            const size_t guard = 16;
            std::vector<uint8_t> dst(size_t(s.dstWidth * s.dstHeight * f.pixelBytes) + guard, 0xEE);
            f.decompress(dst.data(), src.data(), s.width, s.height, s.dstWidth, s.dstHeight);
            for (int y = 0; y < s.dstHeight; ++y)
                for (int x = 0; x < s.dstWidth; ++x)
                    for (int b = 0; b < f.pixelBytes; ++b)
                    {
                        // The two buffers have different row lengths. For 6 x 6 into 6 x 6, pixel
                        // (5, 5) is number 45 in the 8-wide reference but 35 in the destination.
                        const uint8_t expected = x < fullWidth && y < fullHeight ? full[size_t((y * fullWidth + x) * f.pixelBytes + b)] : 0xEE;
                        // ASSERT ends the whole test at the first wrong byte, where EXPECT could
                        // report thousands; the trace above names the format and size.
                        ASSERT_EQ(dst[size_t((y * s.dstWidth + x) * f.pixelBytes + b)], expected) << "(" << x << ", " << y << ") byte " << b;
                    }
            // Bytes after the last destination row must keep their fill, which catches writes past
            // the end that the pixel loop cannot see.
            EXPECT_EQ(std::vector<uint8_t>(dst.end() - guard, dst.end()), std::vector<uint8_t>(guard, 0xEE));
        }
}

TEST(ETCDecompression, EmptyImagesAndOtherDestinationsWriteNothing)
{
    // Sixteen bytes are a full block for every decoder called here, so only the size or the bytes
    // per pixel can be the reason nothing is written.
    const std::vector<uint8_t> src(16, 0x5A);
    std::vector<uint8_t> dst(64, 0xEE);
    DecompressETCImage(4, dst.data(), src.data(), 0, 4, 4, 4);
    DecompressETC2RGBAImage(4, dst.data(), src.data(), 4, -1, 4, 4);
    DecompressEACRGImage16(dst.data(), src.data(), 0, 0, 4, 4);
    // The size is valid from here on; 63 and 5 are bytes-per-pixel values these decoders must
    // refuse without touching the destination.
    DecompressETCImage(63, dst.data(), src.data(), 4, 4, 4, 4);
    DecompressETC2PunchthroughImage(5, dst.data(), src.data(), 4, 4, 4, 4);
    // One check covers all five calls, since they share the buffer; a failure shows the changed
    // bytes but not which call wrote them.
    EXPECT_EQ(dst, std::vector<uint8_t>(64, 0xEE));
}
}

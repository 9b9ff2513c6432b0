/*
 * Runs small images through the blitter and compares the resulting bytes with worked-out ones:
 * format conversion, scaling, offset and flipped placement, plain copies, in-place flips and
 * clears. The helpers wrap a byte vector as a view with tightly packed rows; tests that need
 * padding, a negative pitch or overlapping views set up the view themselves. Many destinations
 * start filled with a marker such as 0xCD or 0xEE, so a byte that must stay can be told from a
 * written one. The last argument of BlitImage is 0 for unscaled, 1 for point and 2 for bilinear.
 * The final test takes its expected bytes from an encoded PNG read back with libpng.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include <png.h>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBlitter.h"
#include "Runtime/Graphics/Tests/ImageTestBytes.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// The view points into the vector, and the tests read results from that same vector, so it must
// not be resized or destroyed while the view is in use. The pitch comes from the format's row
// size, which leaves no padding.
ImageView BlitterViewOf(std::vector<uint8_t>& bytes, int width, int height, int32_t format)
{
    ImageView view;
    view.Init(width, height, GetTextureFormatRowBytes(width, format), format, bytes.data());
    return view;
}

// Converts a single row. The source is taken by value because the view needs writable bytes, and
// the 0xCD fill exposes a target channel that the conversion skipped.
std::vector<uint8_t> Convert(std::vector<uint8_t> src, int32_t from, int32_t to, int width = 1)
{
    std::vector<uint8_t> dst(size_t(GetTextureFormatRowBytes(width, to)), 0xCD);
    BlitImage(BlitterViewOf(src, width, 1, from), BlitterViewOf(dst, width, 1, to), 0);
    return dst;
}
}

// Channels the source lacks are filled in: R8 gives 255 for green, blue and alpha, while Alpha8
// gives 0 for its colours. Float targets get 1.0 instead of 255.
TEST(ImageBlitterBasics, ConvertsThroughTheFormatDescriptors)
{
    struct
    {
        const char* what;
        std::vector<uint8_t> src;
        int32_t from, to;
        // Bytes are in memory order, so a 16-bit pixel has its low byte first. ARGB32 {200, 10,
        // 20, 30} becomes alpha bit 1 and fields 1, 2, 3 (each value >> 3), that is 0x8443, stored
        // as 0x43, 0x84.
        std::vector<uint8_t> expected;
    } cases[] = {
        {"RGB565 0x0841 widens by bit replication", {0x41, 0x08}, 7, 5, {255, 8, 8, 8}},
        {"RGB565 white", {0xFF, 0xFF}, 7, 5, {255, 255, 255, 255}},
        {"ARGB4444 0xF8C4", {0xC4, 0xF8}, 2, 5, {255, 136, 204, 68}},
        {"ARGB32 to ARGB1555", {200, 10, 20, 30}, 5, 1002, {0x43, 0x84}},
        {"ARGB32 to ARGB1555 without alpha", {127, 255, 255, 255}, 5, 1002, {0xFF, 0x7F}},
        {"Alpha8 to RGB24 is black", {200}, 1, 3, {0, 0, 0}},
        {"R8 fills green, blue and alpha", {77}, 63, 5, {255, 77, 255, 255}},
        {"RG16 to RGBA32", {10, 20}, 62, 4, {10, 20, 255, 255}},
        {"RGBA32 to BGRA32", {1, 2, 3, 4}, 4, 14, {3, 2, 1, 4}},
        {"BGR24 to ABGR32", {1, 2, 3}, 8, 1000, {255, 1, 2, 3}},
        {"RGBA4444 narrows without rounding", {0, 0, 0, 0}, 4, 13, {0, 0}},
        {"RGBA32 to RGBA4444", {0xFF, 0x80, 0x1F, 0xF0}, 4, 13, {0x1F, 0xF8}},
        {"ARGB32 to RFloat", {0, 255, 7, 9}, 5, 18, FloatBytes({1.0f})},
        {"ARGB32 to RGBAFloat", {255, 0, 128, 255}, 5, 20, FloatBytes({0.0f, float(128) * BitsAsFloat(0x3B808081u), 1.0f, 1.0f})},
        {"RFloat to ARGB32", FloatBytes({0.5f}), 18, 5, {255, 128, 255, 255}},
        {"RFloat NaN and negatives give 0", FloatBytes({-0.2f}), 18, 4, {0, 255, 255, 255}},
        {"RFloat above 1 gives 255", FloatBytes({3.0f}), 18, 3, {255, 255, 255}},
        {"RFloat to RGBAFloat fills 1.0", FloatBytes({0.25f}), 18, 20, FloatBytes({0.25f, 1.0f, 1.0f, 1.0f})},
        {"RGHalf to ARGBFloat", HalfBytes({0x3800, 0x3400}), 16, 6, FloatBytes({1.0f, 0.5f, 0.25f, 1.0f})},
        {"RGBFloat to RGBAHalf sets alpha to one", FloatBytes({0.5f, 0.25f, 2.0f}), 23, 17, HalfBytes({0x3800, 0x3400, 0x4000, 0x3C00})},
        {"RGBAFloat to RGBFloat drops alpha", FloatBytes({1, 2, 3, 4}), 20, 23, FloatBytes({1, 2, 3})},
    };
    // Widening repeats the top bits: in 0x0841 red is 1, giving (1 << 3) | (1 >> 2) = 8, and green
    // is 2, giving (2 << 2) | (2 >> 4) = 8. Narrowing to packed fields truncates, so 0x1F becomes
    // 1 in four bits. Float to byte rounds and clamps: 0.5 * 255 = 127.5 gives 128, and 3.0 gives
    // 255. Float to half does not clamp, so 2.0 stays 2.0.
    for (const auto& c : cases)
        EXPECT_EQ(Convert(c.src, c.from, c.to), c.expected) << c.what;
}

TEST(ImageBlitterBasics, RefusesRoutesWithoutKernelsAndEmptyViews)
{
    LogCapture log;
    std::vector<uint8_t> yuy2(4, 1), rgba(8, 0xCD);
    // Two pixels of format 21 take 4 bytes. With no kernel for the route, the blit logs the format
    // pair and leaves the destination's marker bytes as they were.
    BlitImage(BlitterViewOf(yuy2, 2, 1, 21), BlitterViewOf(rgba, 2, 1, 4), 0);
    EXPECT_NE(log.Text().find("Remapping between formats 21 -> 4 is not supported"), std::string::npos);
    EXPECT_EQ(rgba, std::vector<uint8_t>(8, 0xCD));
    BlitImage(BlitterViewOf(yuy2, 2, 1, 21), BlitterViewOf(rgba, 1, 1, 4), 1);
    EXPECT_NE(log.Text().find("Remapping between formats 21 -> 4 is not supported"), std::string::npos) << "scaled paths check too";
    EXPECT_EQ(rgba, std::vector<uint8_t>(8, 0xCD));
    std::vector<uint8_t> same(4, 0);
    // Equal formats need no decoding, so a format that cannot be converted can still be copied.
    BlitImage(BlitterViewOf(yuy2, 2, 1, 21), BlitterViewOf(same, 2, 1, 21), 0);
    EXPECT_EQ(same, yuy2) << "a format copies into itself without a kernel";
    ImageView negative;
    negative.Init(-2, 1, 8, 4, rgba.data());
    BlitImage(negative, BlitterViewOf(rgba, 2, 1, 4), 0);
    EXPECT_EQ(rgba, std::vector<uint8_t>(8, 0xCD));
}

TEST(ImageBlitterBasics, SamplePositionsOfPointAndBilinearScaling)
{
    std::vector<uint8_t> row = {10, 20, 30, 40};
    std::vector<uint8_t> two(2, 0);
    // Point sampling takes the column under each target pixel's centre: (0 + 0.5) * 2 = 1 and (1 +
    // 0.5) * 2 = 3.
    BlitImage(BlitterViewOf(row, 4, 1, 63), BlitterViewOf(two, 2, 1, 63), 1);
    EXPECT_EQ(two, (std::vector<uint8_t>{20, 40})) << "point 4 -> 2 takes columns 1 and 3";
    std::vector<uint8_t> pair = {0, 200};
    std::vector<uint8_t> three(3, 0);
    // The positions are 0.5 apart, so the ends land on the source's own pixels and the middle one
    // blends 0 and 200 into 100.
    BlitImage(BlitterViewOf(pair, 2, 1, 63), BlitterViewOf(three, 3, 1, 63), 2);
    EXPECT_EQ(three, (std::vector<uint8_t>{0, 100, 200})) << "bilinear 2 -> 3 samples 0, 0.5 and 1";
    std::vector<uint8_t> halved(2, 0);
    // Here the positions are 0.5 and 2.5, giving (10 + 20) / 2 = 15 and (30 + 40) / 2 = 35.
    // Sampling from end to end would give 10 and 40.
    BlitImage(BlitterViewOf(row, 4, 1, 63), BlitterViewOf(halved, 2, 1, 63), 2);
    EXPECT_EQ(halved, (std::vector<uint8_t>{15, 35})) << "bilinear shrink samples halfway between pixel pairs";
    // Floating-point images scale through their own path.
    std::vector<uint8_t> floats = FloatBytes({0.0f, 1.0f});
    std::vector<uint8_t> floats3(12, 0);
    BlitImage(BlitterViewOf(floats, 2, 1, 18), BlitterViewOf(floats3, 3, 1, 18), 2);
    EXPECT_EQ(floats3, FloatBytes({0.0f, 0.5f, 1.0f}));
}

TEST(ImageBlitterBasics, OffsetAndFlippedForms)
{
    std::vector<uint8_t> src(16);
    for (int i = 0; i < 16; ++i)
        src[size_t(i)] = uint8_t(i + 1);
    // A 4 x 4 source at (-2, -1) and at (4, 0) of a 4 x 4 destination.
    std::vector<uint8_t> dst(16, 0);
    // A source pixel at (x, y) holds 4 * y + x + 1. With the offset (-2, -1) the destination's
    // first pixel comes from (2, 1), which is 7; its last row and last two columns lie beyond the
    // source and stay 0.
    BlitImageAt(BlitterViewOf(src, 4, 4, 1), BlitterViewOf(dst, 4, 4, 1), -2, -1);
    EXPECT_EQ(dst, (std::vector<uint8_t>{7, 8, 0, 0, 11, 12, 0, 0, 15, 16, 0, 0, 0, 0, 0, 0}));
    std::vector<uint8_t> outside(16, 0);
    BlitImageAt(BlitterViewOf(src, 4, 4, 1), BlitterViewOf(outside, 4, 4, 1), 4, 0);
    EXPECT_EQ(outside, std::vector<uint8_t>(16, 0));
    std::vector<uint8_t> flipped(16, 0);
    BlitImageFlipped(BlitterViewOf(src, 4, 4, 1), BlitterViewOf(flipped, 4, 4, 1), 0);
    EXPECT_EQ(flipped, (std::vector<uint8_t>{13, 14, 15, 16, 9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}));
    std::vector<uint8_t> flippedAt(16, 0);
    // The flip comes before the placement: row 2 of the destination gets the source's last row,
    // from column 1 on, and row 3 the one above it. What falls off the bottom is therefore the
    // source's first two rows.
    BlitImageAtFlipped(BlitterViewOf(src, 4, 4, 1), BlitterViewOf(flippedAt, 4, 4, 1), 1, 2);
    EXPECT_EQ(flippedAt, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 14, 15, 0, 9, 10, 11}));
}

TEST(ImageBlitterBasics, SameFormatCopiesMoveEachRowAndLeaveEveryPaddingByte)
{
    // R8 images of three rows: packed rows move as one block, a padded side moves row by row.
    struct
    {
        const char* what;
        // Widths and pitches are in bytes too, as R8 has one byte per pixel. A pitch above the
        // width means padding at the end of each row.
        int srcWidth, srcPitch, dstWidth, dstPitch;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"both packed", 2, 2, 2, 2, {1, 2, 3, 4, 5, 6}},
        {"padded source", 2, 3, 2, 2, {1, 2, 4, 5, 7, 8}},
        {"padded destination", 2, 2, 2, 3, {1, 2, 0xEE, 3, 4, 0xEE, 5, 6, 0xEE}},
        {"wider source, packed", 3, 3, 2, 2, {1, 2, 4, 5, 7, 8}},
        {"wider destination keeps its last column", 2, 2, 3, 3, {1, 2, 0xEE, 3, 4, 0xEE, 5, 6, 0xEE}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> src(size_t(c.srcPitch) * 3);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = uint8_t(i + 1);
        std::vector<uint8_t> dst(size_t(c.dstPitch) * 3, 0xEE);
        ImageView from, to;
        from.Init(c.srcWidth, 3, c.srcPitch, 63, src.data());
        to.Init(c.dstWidth, 3, c.dstPitch, 63, dst.data());
        // One block move is right only if both sides are packed and equally wide. For the packed
        // 3-wide source and 2-wide destination it would give 1 to 6 instead of 1, 2, 4, 5, 7, 8.
        // When the widths differ, the smaller one is copied and a wider destination keeps its
        // extra column.
        BlitImage(from, to, 0);
        EXPECT_EQ(dst, c.expected);
    }
}

TEST(ImageBlitterBasics, PackedCopiesOfAnySizeAndOverlapMoveLikeOneByteMove)
{
    // R8 images whose rows lie back to back, in one buffer: small and large ones (the C library
    // changes its method with the size), and views that overlap (either way round) must still read
    // every byte before it is overwritten.
    struct
    {
        const char* what;
        int width, height;
        ptrdiff_t srcOffset, dstOffset;
    } cases[] = {
        {"small", 64, 4, 0, 1 << 20},
        {"large, of no round size", 1000, 700, 0, 1 << 20},
        {"large, of a power-of-two size", 1024, 512, 1 << 20, 0},
        {"overlap, destination after source", 1000, 700, 0, 3},
        {"overlap, destination before source", 1000, 700, 300000, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(size_t(2) << 20);
        // i * 7 alone repeats every 256 bytes; i >> 9 adds one more every 512, so neighbouring
        // 512-byte blocks differ.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + (i >> 9));
        std::vector<uint8_t> expected = bytes;
        // memmove acts as if it went through a temporary copy, which makes it the reference for
        // overlap. With the destination 3 bytes after the source, a plain forward loop would
        // overwrite byte 3 before reading it and repeat the first three bytes. The whole buffer is
        // compared, so writes outside the destination show as well.
        std::memmove(expected.data() + c.dstOffset, expected.data() + c.srcOffset, size_t(c.width) * size_t(c.height));
        ImageView from, to;
        from.Init(c.width, c.height, c.width, 63, bytes.data() + c.srcOffset);
        to.Init(c.width, c.height, c.width, 63, bytes.data() + c.dstOffset);
        BlitImage(from, to, 0);
        EXPECT_TRUE(bytes == expected);
    }
}

TEST(ImageBlitterBasics, FlipSwapsRowsAndLeavesTheMiddleRowAndPadding)
{
    std::vector<uint8_t> pixels = {1, 2, 0xEE, 3, 4, 0xEE, 5, 6, 0xEE};
    ImageView view;
    // Width 2 with pitch 3 leaves one padding byte per row. Rows 0 and 2 trade their pixels while
    // each 0xEE keeps its place, and a one-row image has nothing to swap.
    view.Init(2, 3, 3, 63, pixels.data());
    FlipImageInPlace(view);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{5, 6, 0xEE, 3, 4, 0xEE, 1, 2, 0xEE}));
    std::vector<uint8_t> one = {1, 2};
    FlipImageInPlace(BlitterViewOf(one, 2, 1, 63));
    EXPECT_EQ(one, (std::vector<uint8_t>{1, 2}));
}

TEST(ImageClear, WritesOnlyTheSelectedFieldsWithTheTopBitsOfEachByte)
{
    // The four components differ in their top four bits (1, 3, 5, 7), so a field written to the
    // wrong place shows even in the 4-bit formats.
    const ColorRGBA32 color(0x12, 0x34, 0x56, 0x78);
    struct
    {
        int32_t format;
        std::vector<uint8_t> start;
        // A bit mask: 1 selects the colour fields, 2 the alpha, 3 both and 0 nothing. A selected
        // field the format lacks is ignored, so format 7 with 2 stays unchanged.
        uint32_t channels;
        std::vector<uint8_t> expected;
    } cases[] = {
        {5, {0xCD, 0xCD, 0xCD, 0xCD}, 1, {0xCD, 0x12, 0x34, 0x56}},
        {5, {0xCD, 0xCD, 0xCD, 0xCD}, 2, {0x78, 0xCD, 0xCD, 0xCD}},
        {5, {0xCD, 0xCD, 0xCD, 0xCD}, 3, {0x78, 0x12, 0x34, 0x56}},
        {5, {0xCD, 0xCD, 0xCD, 0xCD}, 0, {0xCD, 0xCD, 0xCD, 0xCD}},
        {7, {0xCD, 0xCD}, 1, {0xAA, 0x11}},
        {7, {0xCD, 0xCD}, 3, {0xAA, 0x11}},
        {7, {0xCD, 0xCD}, 2, {0xCD, 0xCD}},
        {2, {0xCD, 0xCD}, 1, {0x35, 0xC1}},
        {2, {0xCD, 0xCD}, 2, {0xCD, 0x7D}},
        {2, {0xCD, 0xCD}, 3, {0x35, 0x71}},
        {1002, {0xCD, 0xCD}, 2, {0xCD, 0x4D}},
        {1, {0xCD}, 1, {0xCD}},
        {1, {0xCD}, 2, {0x78}},
        {63, {0xCD}, 1, {0x12}},
        {62, {0xCD, 0xCD}, 1, {0x12, 0x34}},
        {8, {0xCD, 0xCD, 0xCD}, 1, {0x56, 0x34, 0x12}},
        {1000, {0xCD, 0xCD, 0xCD, 0xCD}, 1, {0xCD, 0x56, 0x34, 0x12}},
        {21, {0xCD, 0xCD}, 3, {0xCD, 0xCD}},
        {4, {1, 2, 3, 4}, 3, {0x12, 0x34, 0x56, 0x78}},
        {4, {1, 2, 3, 4}, 1, {0x12, 0x34, 0x56, 4}},
        {4, {1, 2, 3, 4}, 2, {1, 2, 3, 0x78}},
        {5, {1, 2, 3, 4}, 2, {0x78, 2, 3, 4}},
        {3, {1, 2, 3}, 3, {0x12, 0x34, 0x56}},
        {1, {9}, 2, {0x78}},
        {7, {0, 0}, 1, {0xAA, 0x11}},
        {13, {0xFF, 0xFF}, 1, {0x5F, 0x13}},
    };
    for (const auto& c : cases)
    {
        // Two pixels in a row with padding after them, which stays.
        std::vector<uint8_t> pixels = c.start;
        pixels.insert(pixels.end(), c.start.begin(), c.start.end());
        pixels.push_back(0xEE);
        std::vector<uint8_t> expected = c.expected;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back(0xEE);
        ImageView view;
        view.Init(2, 1, int(pixels.size()), c.format, pixels.data());
        LogCapture log;
        // Each field takes the top bits of its component and the rest of the pixel is kept. In
        // format 7 the colour becomes 2, 13 and 10, or 0x11AA, stored as 0xAA, 0x11. In format 2,
        // clearing colour over 0xCDCD keeps the alpha nibble 0xC and gives 0xC135.
        ClearImage(view, color, c.channels);
        EXPECT_EQ(pixels, expected) << c.format << " channels " << c.channels;
        // Format 21 is also left unchanged without a message; the float formats below are the ones
        // that log.
        EXPECT_EQ(log.Text(), "") << c.format;
    }
    // The float and half formats are refused with a message, and the pixels stay. Sixteen bytes
    // are enough for one pixel of the largest, four floats.
    for (int32_t format : {17, 22, 18, 6})
    {
        LogCapture log;
        std::vector<uint8_t> floats(16, 0x3C);
        ClearImage(BlitterViewOf(floats, 1, 1, format), color, 3);
        EXPECT_NE(log.Text().find("Clearing float images not supported in player"), std::string::npos) << format;
        EXPECT_EQ(floats, std::vector<uint8_t>(16, 0x3C)) << format;
    }
}

TEST(ImageFlip, SwapsRowsByElementsAndKeepsTheMiddleRowAndPadding)
{
    // RGBAHalf: the rows reversed, each row's pixels unchanged; bytes after the pixels stay.
    std::vector<uint8_t> halves(3 * 20);
    for (size_t i = 0; i < halves.size(); ++i)
        halves[i] = uint8_t(i);
    std::vector<uint8_t> expected = halves;
    // Two 8-byte pixels make 16 of the 20 bytes in a row, so the last 4 stay with their position.
    // The rows are read from halves, so this has to run before the flip changes them.
    for (int row : {0, 2})
        std::memcpy(&expected[size_t(row) * 20], &halves[size_t(2 - row) * 20], 16);
    ImageView view;
    view.Init(2, 3, 20, 17, halves.data());
    FlipImageInPlace(view);
    EXPECT_EQ(halves, expected);
    // RGB24 of four rows, and a flipped view (negative pitch) flips the same memory.
    std::vector<uint8_t> rgb(4 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i);
    ImageView forward;
    forward.Init(1, 4, 3, 3, rgb.data());
    FlipImageInPlace(forward);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2}));
    ImageView backward;
    // The view starts at the last row and steps back 3 bytes per row, from 9 to 6, 3 and 0.
    // Flipping it swaps the same pairs of rows, which undoes the flip before it.
    backward.Init(1, 4, -3, 3, rgb.data() + 9);
    FlipImageInPlace(backward);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

namespace
{
// The PNG file read back with libpng: RGBA bytes, rows top first.
std::vector<uint8_t> DecodePNG(const dynamic_array<uint8_t>& file, int& width, int& height)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    // An empty result means failure. If the header cannot be read, width and height also keep the
    // caller's values.
    std::vector<uint8_t> rgba;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0)
        return rgba;
    // The output format has to be set between the two read calls and before the resize, because
    // PNG_IMAGE_SIZE is computed from it.
    image.format = PNG_FORMAT_RGBA;
    width = int(image.width);
    height = int(image.height);
    rgba.resize(PNG_IMAGE_SIZE(image));
    // The stride of 0 asks for packed rows. A failed read clears the partly filled buffer, so the
    // caller's size check catches it.
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0)
        rgba.clear();
    png_image_free(&image);
    return rgba;
}
}

TEST(ImageBlitter, ConversionsOfAnEncodedImageEqualPlainByteLoopsOverTheDecodedFile)
{
    std::vector<uint8_t> rgba(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            // Red and green together give each pixel a unique value, so a moved pixel shows; x ^ y
            // and the mixed alpha make swapped channels visible.
            uint8_t* p = &rgba[(size_t(y) * 256 + size_t(x)) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x ^ y);
            p[3] = uint8_t((x * 7 + y * 13) & 0xFF);
        }
    const ImageView source = BlitterViewOf(rgba, 256, 256, 4);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(source, file));
    int width = 0, height = 0;
    const std::vector<uint8_t> fileRows = DecodePNG(file, width, height);
    // The sizes are asserted first because the row slices below would otherwise read past a short
    // decode.
    ASSERT_EQ(width, 256);
    ASSERT_EQ(height, 256);
    ASSERT_EQ(fileRows.size(), rgba.size());
    // The file holds the image's last row first.
    std::vector<uint8_t> decoded;
    // A row is 256 * 4 = 1024 bytes. Appending the rows from 255 down to 0 restores the order of
    // the source image.
    for (int y = 255; y >= 0; --y)
        decoded.insert(decoded.end(), fileRows.begin() + y * 1024, fileRows.begin() + (y + 1) * 1024);
    // The expected arrays are built from the decoded bytes but compared with conversions of the
    // source, which is only meaningful if the two are equal.
    ASSERT_EQ(decoded, rgba);
    std::vector<uint8_t> rgb24, alpha8, argb32;
    for (size_t i = 0; i < decoded.size(); i += 4)
    {
        rgb24.insert(rgb24.end(), {decoded[i], decoded[i + 1], decoded[i + 2]});
        alpha8.push_back(decoded[i + 3]);
        // Format 5 stores alpha first, so the fourth byte of each RGBA pixel moves to the front.
        argb32.insert(argb32.end(), {decoded[i + 3], decoded[i], decoded[i + 1], decoded[i + 2]});
    }
    struct
    {
        int32_t format;
        const std::vector<uint8_t>& expected;
    } targets[] = {{3, rgb24}, {1, alpha8}, {5, argb32}};
    for (const auto& t : targets)
    {
        std::vector<uint8_t> converted(t.expected.size(), 0xCD);
        BlitImage(source, BlitterViewOf(converted, 256, 256, t.format), 0);
        EXPECT_EQ(converted, t.expected) << t.format;
    }
}

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBlitter.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
ImageView ViewOf(std::vector<uint8_t>& bytes, int width, int height, int32_t format)
{
    ImageView view;
    view.Init(width, height, GetTextureFormatRowBytes(width, format), format, bytes.data());
    return view;
}

std::vector<uint8_t> Convert(std::vector<uint8_t> src, int32_t from, int32_t to, int width = 1)
{
    std::vector<uint8_t> dst(size_t(GetTextureFormatRowBytes(width, to)), 0xCD);
    BlitImage(ViewOf(src, width, 1, from), ViewOf(dst, width, 1, to), 0);
    return dst;
}

std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    size_t i = 0;
    for (float v : values)
        std::memcpy(&bytes[4 * i++], &v, 4);
    return bytes;
}

std::vector<uint8_t> HalfBytes(std::initializer_list<uint16_t> values)
{
    std::vector<uint8_t> bytes(values.size() * 2);
    size_t i = 0;
    for (uint16_t v : values)
        std::memcpy(&bytes[2 * i++], &v, 2);
    return bytes;
}
}

TEST(LeastBlitter, ConvertsThroughTheFormatDescriptors)
{
    struct
    {
        const char* what;
        std::vector<uint8_t> src;
        int32_t from, to;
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
    for (const auto& c : cases)
        EXPECT_EQ(Convert(c.src, c.from, c.to), c.expected) << c.what;
}

TEST(LeastBlitter, RefusesRoutesWithoutKernelsAndEmptyViews)
{
    LogCapture log;
    std::vector<uint8_t> yuy2(4, 1), rgba(8, 0xCD);
    BlitImage(ViewOf(yuy2, 2, 1, 21), ViewOf(rgba, 2, 1, 4), 0);
    EXPECT_NE(log.Text().find("Remapping between formats 21 -> 4 is not supported"), std::string::npos);
    EXPECT_EQ(rgba, std::vector<uint8_t>(8, 0xCD));
    BlitImage(ViewOf(yuy2, 2, 1, 21), ViewOf(rgba, 1, 1, 4), 1);
    EXPECT_NE(log.Text().find("Remapping between formats 21 -> 4 is not supported"), std::string::npos) << "scaled paths check too";
    EXPECT_EQ(rgba, std::vector<uint8_t>(8, 0xCD));
    std::vector<uint8_t> same(4, 0);
    BlitImage(ViewOf(yuy2, 2, 1, 21), ViewOf(same, 2, 1, 21), 0);
    EXPECT_EQ(same, yuy2) << "a format copies into itself without a kernel";
    ImageView negative;
    negative.Init(-2, 1, 8, 4, rgba.data());
    BlitImage(negative, ViewOf(rgba, 2, 1, 4), 0);
    EXPECT_EQ(rgba, std::vector<uint8_t>(8, 0xCD));
}

TEST(LeastBlitter, SamplePositionsOfPointAndBilinearScaling)
{
    std::vector<uint8_t> row = {10, 20, 30, 40};
    std::vector<uint8_t> two(2, 0);
    BlitImage(ViewOf(row, 4, 1, 63), ViewOf(two, 2, 1, 63), 1);
    EXPECT_EQ(two, (std::vector<uint8_t>{20, 40})) << "point 4 -> 2 takes columns 1 and 3";
    std::vector<uint8_t> pair = {0, 200};
    std::vector<uint8_t> three(3, 0);
    BlitImage(ViewOf(pair, 2, 1, 63), ViewOf(three, 3, 1, 63), 2);
    EXPECT_EQ(three, (std::vector<uint8_t>{0, 100, 200})) << "bilinear 2 -> 3 samples 0, 0.5 and 1";
    std::vector<uint8_t> halved(2, 0);
    BlitImage(ViewOf(row, 4, 1, 63), ViewOf(halved, 2, 1, 63), 2);
    EXPECT_EQ(halved, (std::vector<uint8_t>{15, 35})) << "bilinear shrink samples halfway between pixel pairs";
    // Floating-point images scale through their own path.
    std::vector<uint8_t> floats = FloatBytes({0.0f, 1.0f});
    std::vector<uint8_t> floats3(12, 0);
    BlitImage(ViewOf(floats, 2, 1, 18), ViewOf(floats3, 3, 1, 18), 2);
    EXPECT_EQ(floats3, FloatBytes({0.0f, 0.5f, 1.0f}));
}

TEST(LeastBlitter, OffsetAndFlippedForms)
{
    std::vector<uint8_t> src(16);
    for (int i = 0; i < 16; ++i)
        src[size_t(i)] = uint8_t(i + 1);
    // A 4 x 4 source at (-2, -1) and at (4, 0) of a 4 x 4 destination.
    std::vector<uint8_t> dst(16, 0);
    BlitImageAt(ViewOf(src, 4, 4, 1), ViewOf(dst, 4, 4, 1), -2, -1);
    EXPECT_EQ(dst, (std::vector<uint8_t>{7, 8, 0, 0, 11, 12, 0, 0, 15, 16, 0, 0, 0, 0, 0, 0}));
    std::vector<uint8_t> outside(16, 0);
    BlitImageAt(ViewOf(src, 4, 4, 1), ViewOf(outside, 4, 4, 1), 4, 0);
    EXPECT_EQ(outside, std::vector<uint8_t>(16, 0));
    std::vector<uint8_t> flipped(16, 0);
    BlitImageFlipped(ViewOf(src, 4, 4, 1), ViewOf(flipped, 4, 4, 1), 0);
    EXPECT_EQ(flipped, (std::vector<uint8_t>{13, 14, 15, 16, 9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}));
    std::vector<uint8_t> flippedAt(16, 0);
    BlitImageAtFlipped(ViewOf(src, 4, 4, 1), ViewOf(flippedAt, 4, 4, 1), 1, 2);
    EXPECT_EQ(flippedAt, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 14, 15, 0, 9, 10, 11}));
}

TEST(LeastBlitter, ClearKeepsTheChannelsNotSelectedAndRefusesFloats)
{
    const ColorRGBA32 color(0x12, 0x34, 0x56, 0x78);
    struct
    {
        int32_t format;
        std::vector<uint8_t> start;
        uint32_t mask;
        std::vector<uint8_t> expected;
    } cases[] = {
        {4, {1, 2, 3, 4}, 3, {0x12, 0x34, 0x56, 0x78}},
        {4, {1, 2, 3, 4}, 1, {0x12, 0x34, 0x56, 4}},
        {4, {1, 2, 3, 4}, 2, {1, 2, 3, 0x78}},
        {5, {1, 2, 3, 4}, 2, {0x78, 2, 3, 4}},
        {3, {1, 2, 3}, 3, {0x12, 0x34, 0x56}},
        {1, {9}, 1, {9}},
        {1, {9}, 2, {0x78}},
        {7, {0, 0}, 1, {0xAA, 0x11}},
        {13, {0xFF, 0xFF}, 1, {0x5F, 0x13}},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> pixels = c.start;
        pixels.insert(pixels.end(), c.start.begin(), c.start.end());
        std::vector<uint8_t> expected = c.expected;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        ClearImage(ViewOf(pixels, 2, 1, c.format), color, c.mask);
        EXPECT_EQ(pixels, expected) << c.format << " mask " << c.mask;
    }
    LogCapture log;
    std::vector<uint8_t> floats(16, 0);
    ClearImage(ViewOf(floats, 1, 1, 20), color, 3);
    EXPECT_NE(log.Text().find("Clearing float images not supported in player"), std::string::npos);
    EXPECT_EQ(floats, std::vector<uint8_t>(16, 0));
}

TEST(LeastBlitter, FlipSwapsRowsAndLeavesTheMiddleRowAndPadding)
{
    std::vector<uint8_t> pixels = {1, 2, 0xEE, 3, 4, 0xEE, 5, 6, 0xEE};
    ImageView view;
    view.Init(2, 3, 3, 63, pixels.data());
    FlipImageInPlace(view);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{5, 6, 0xEE, 3, 4, 0xEE, 1, 2, 0xEE}));
    std::vector<uint8_t> one = {1, 2};
    FlipImageInPlace(ViewOf(one, 2, 1, 63));
    EXPECT_EQ(one, (std::vector<uint8_t>{1, 2}));
}

/*
 * Checks pixel packing and unpacking, rectangle reads and writes on whole images, and the texture
 * decode vectors, against values written out by hand. Small helpers wrap the pack and unpack calls
 * and turn colours into vectors, so one comparison covers the four channels and prints them on
 * failure. Most tests walk a table of cases; refusal cases pair a false result with the logged
 * message and a look at the buffer that should have stayed as it was. Compressed formats have no
 * literal values here: their regions are compared with a full decode of the same blocks.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// The -9 start value lies outside the results expected in these tests, so a channel that
// UnpackPixelToColor leaves unset shows up as a mismatch.
ColorRGBAf Read(const std::vector<uint8_t>& bytes, int32_t format)
{
    ColorRGBAf c(-9, -9, -9, -9);
    UnpackPixelToColor(bytes.data(), format, c);
    return c;
}

// Starts from four different small values, so a channel that is skipped keeps a recognisable
// number instead of a plausible 0 or 255.
ColorRGBA32 Read32(const std::vector<uint8_t>& bytes, int32_t format)
{
    ColorRGBA32 c(1, 2, 3, 4);
    UnpackPixelToColor32(bytes.data(), format, c);
    return c;
}

// The buffer is exactly one pixel long by the format table and prefilled with 0xCD. Comparing it
// with a literal therefore also catches a wrong pixel size or a byte the packer did not write.
std::vector<uint8_t> Write(const ColorRGBAf& color, int32_t format)
{
    std::vector<uint8_t> bytes(size_t(GetTextureFormatBytesPerPixel(format)), 0xCD);
    PackColorToPixel(bytes.data(), color, format);
    return bytes;
}

// Widened to int so that a failure prints numbers rather than characters.
std::vector<int> Ints(const ColorRGBA32& c)
{
    return {c.r, c.g, c.b, c.a};
}

std::vector<float> Floats(const ColorRGBAf& c)
{
    return {c.r, c.g, c.b, c.a};
}

// An empty log gives an empty string, so a missing message fails the comparison instead of calling
// back() on an empty list.
std::string LastMessage(const LogCapture& log)
{
    return log.Entries().empty() ? std::string() : log.Entries().back().message;
}
}

TEST(PixelAccess, WritesThenReadsEveryFormat)
{
    // In 8 bits these channels are 51, 102, 153 and 204, and in 4 bits 3, 6, 9 and 12. Being all
    // different, they reveal swapped channels.
    const ColorRGBAf color(0.2f, 0.4f, 0.6f, 0.8f);
    // Narrow fields come back rounded. In format 7, 0.2 x 31 = 6.2 is stored as 6 and reads as 6 x
    // 255 / 31 = 49, not 51. Format 1001 holds one value, 93, which is below the plain average of
    // 102, so the channels do not weigh the same.
    struct
    {
        int32_t format;
        std::vector<uint8_t> bytes;       // what the writer stores
        std::vector<int> read32;          // what the byte reader gives back
    } cases[] = {
        {1, {204}, {255, 255, 255, 204}},
        {2, {0x69, 0xC3}, {51, 102, 153, 204}},
        {3, {51, 102, 153}, {51, 102, 153, 255}},
        {4, {51, 102, 153, 204}, {51, 102, 153, 204}},
        {5, {204, 51, 102, 153}, {51, 102, 153, 204}},
        {7, {0x33, 0x33}, {49, 101, 156, 255}},
        {8, {153, 102, 51}, {51, 102, 153, 255}},
        {13, {0x9C, 0x36}, {51, 102, 153, 204}},
        {14, {153, 102, 51, 204}, {51, 102, 153, 204}},
        {62, {51, 102}, {51, 102, 255, 255}},
        {63, {51}, {51, 255, 255, 255}},
        {1000, {204, 153, 102, 51}, {51, 102, 153, 204}},
        {1001, {93}, {93, 93, 93, 255}},
        {1002, {0x93, 0x99}, {49, 99, 156, 255}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        // The reader gets the literal bytes and not the writer's output, so matching mistakes in
        // the two cannot cancel out.
        EXPECT_EQ(Write(color, c.format), c.bytes);
        EXPECT_EQ(Ints(Read32(c.bytes, c.format)), c.read32);
    }
    // Alpha-only reads white; format 62 reads (r, g, 1, 1) as floats.
    EXPECT_EQ(Floats(Read({128}, 1)), (std::vector<float>{1, 1, 1, 128.0f / 255.0f}));
    EXPECT_EQ(Floats(Read({255, 0}, 62)), (std::vector<float>{1, 0, 1, 1}));
    // 51 / 255 is 0.2; the three channels that the format does not store read as 1.
    EXPECT_EQ(Floats(Read({51}, 63)), (std::vector<float>{0.2f, 1, 1, 1}));
    // The packed formats read their bit fields as floats directly.
    EXPECT_EQ(Floats(Read({0x69, 0xC3}, 2)), (std::vector<float>{3 * 0.06666667f, 6 * 0.06666667f, 9 * 0.06666667f, 12 * 0.06666667f}));
    // The bytes form 0x3333 in little-endian order, which splits into 00110, 011001 and 10011: 6,
    // 25 and 19.
    EXPECT_EQ(Floats(Read({0x33, 0x33}, 7)), (std::vector<float>{6 * 0.032258064f, 25 * 0.015873017f, 19 * 0.032258064f, 1}));
    EXPECT_EQ(Read({0xF3, 0x18}, 1002).a, 0.0f) << "alpha bit clear";
    // Alpha has a single bit, the top one of the second byte, and it is set from 0.5 upward.
    EXPECT_EQ(Write(ColorRGBAf(0, 0, 0, 0.49f), 1002)[1] & 0x80, 0);
    EXPECT_EQ(Write(ColorRGBAf(0, 0, 0, 0.5f), 1002)[1] & 0x80, 0x80);
}

TEST(PixelAccess, FloatFormatsRoundTripUnclamped)
{
    // The values lie outside 0 to 1 to expose clamping, and half floats hold them exactly, so the
    // results can be compared with equality.
    const ColorRGBAf color(-1.5f, 2.25f, 0.5f, 3.0f);
    struct
    {
        int32_t format;
        // Channels missing from a format read as 1. Format 22 has no sign, so -1.5 becomes 0,
        // while 2.25 and 0.5 survive exactly as 288 and 64 steps of 1/128.
        std::vector<float> expected;
    } cases[] = {
        {6, {-1.5f, 2.25f, 0.5f, 3.0f}},  {15, {-1.5f, 1, 1, 1}},       {16, {-1.5f, 2.25f, 1, 1}},      {17, {-1.5f, 2.25f, 0.5f, 3.0f}},
        {18, {-1.5f, 1, 1, 1}},           {19, {-1.5f, 2.25f, 1, 1}},   {20, {-1.5f, 2.25f, 0.5f, 3.0f}}, {23, {-1.5f, 2.25f, 0.5f, 1}},
        {22, {0, 2.25f, 0.5f, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Floats(Read(Write(color, c.format), c.format)), c.expected) << c.format;
    // Format 6 stores a, r, g, b in memory.
    const std::vector<uint8_t> argb = Write(color, 6);
    float first;
    std::memcpy(&first, argb.data(), 4);
    EXPECT_EQ(first, 3.0f);
    // The byte reader does clamp: -1.5 gives 0, 2.25 and 3.0 give 255, and 0.5 x 255 = 127.5
    // rounds up to 128.
    EXPECT_EQ(Ints(Read32(Write(color, 20), 20)), (std::vector<int>{0, 255, 128, 255}));
}

TEST(PixelAccess, SharedExponentPacking)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One step is worth 2^(exponent - 24). For 1.0 the exponent is 16, so 256 steps of 1/256. The
    // largest value is 511 x 128 = 65408, to which 1e9 is clamped; NaN and negative channels pack
    // as 0. For 511.75 a step of 1 would need 512, too big for nine bits, so it becomes 256 steps
    // of 2.
    struct
    {
        float r, g, b;
        uint32_t packed;
    } cases[] = {
        {0, 0, 0, 0},
        {nan, -1.0f, 0, 0},
        {1.0f, 0, 0, (16u << 27) | 256u},
        {65408.0f, 0, 0, (31u << 27) | 511u},
        {1e9f, 0, 0, (31u << 27) | 511u},
        {511.75f, 0, 0, (25u << 27) | 256u},  // rounds to 512 steps: the step doubles
        {0.5f, 0.25f, 0.125f, (15u << 27) | 256u | (128u << 9) | (64u << 18)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackRGB9E5(c.r, c.g, c.b), c.packed) << c.r << " " << c.g << " " << c.b;
    const ColorRGBAf unpacked = UnpackRGB9E5((31u << 27) | 511u);
    EXPECT_EQ(Floats(unpacked), (std::vector<float>{65408.0f, 0, 0, 1}));
    // The carry loses precision: 511.75 was packed into these bits, and 256 x 2 = 512 comes back.
    const ColorRGBAf doubled = UnpackRGB9E5((25u << 27) | 256u);
    EXPECT_EQ(doubled.r, 512.0f);
}

TEST(PixelAccess, SetImagePixelWrapsOrClampsPerAxis)
{
    std::vector<uint8_t> pixels(4 * 2, 0);
    ImageView view;
    // One byte per pixel and a pitch of 4 make the byte index y * 4 + x.
    view.Init(4, 2, 4, 63, pixels.data());
    const ColorRGBAf white(1, 1, 1, 1);
    struct
    {
        // Wrapping is a true modulo also for negatives: x = -5 lands on column 3 and y = -3 on row
        // 1, which is byte 7. The smallest int is spelled as a subtraction because its positive
        // digits do not fit in an int.
        int x, y;
        bool clampX, clampY;
        int written;  // index of the byte that becomes 255
    } cases[] = {{-1, 0, false, false, 3}, {-1, 0, true, true, 0}, {5, 1, false, false, 5}, {9, 1, true, false, 7},
                 {-5, -3, false, false, 7}, {2147483647, 0, false, true, 3}, {-2147483647 - 1, 0, false, true, 0}};
    for (const auto& c : cases)
    {
        std::fill(pixels.begin(), pixels.end(), 0);
        SetImagePixel(view, c.x, c.y, c.clampX, c.clampY, white);
        std::vector<uint8_t> expected(8, 0);
        expected[size_t(c.written)] = 255;
        // The whole buffer is compared, so a second, stray write fails too.
        EXPECT_EQ(pixels, expected) << c.x << "," << c.y;
    }
}

TEST(PixelAccess, RectangleReadsAndTheirRefusals)
{
    // A 3 x 2 RGBA32 image, row 0 first.
    std::vector<uint8_t> image(3 * 2 * 4);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 10);
    std::vector<ColorRGBA32> out(2);
    // Pixel (1, 1) is number 1 * 3 + 1 = 4, so it starts at byte 16, whose value is 160.
    ASSERT_TRUE(GetImagePixels32(image.data(), 3, 2, 4, 1, 1, 2, 1, out.data()));
    EXPECT_EQ(Ints(out[0]), (std::vector<int>{160, 170, 180, 190}));
    EXPECT_EQ(Ints(out[1]), (std::vector<int>{200, 210, 220, 230}));
    std::vector<ColorRGBAf> outf(1);
    ASSERT_TRUE(GetImagePixels(image.data(), 3, 2, 4, 0, 0, 1, 1, outf.data()));
    EXPECT_EQ(outf[0].g, 10.0f / 255.0f);

    // Where several limits are broken, the expected message fixes the order of the checks: with x
    // = -1 and y = -2 the y error is reported. The row with x = 2147483647 needs a bounds check
    // that does not overflow on x + width.
    struct
    {
        int32_t format;
        int imageWidth, imageHeight;
        int x, y, width, height;
        const char* message;
    } refusals[] = {
        {4, 4, 4, 0, 0, 0, 1, "Width and height must be positive"},
        {4, 4, 4, -3, 0, 1, 1, "Texture rectangle is out of bounds (-3 < 0)"},
        {4, 4, 4, 2, 0, 4, 1, "Texture rectangle is out of bounds (2 + 4 > 4)"},
        {4, 4, 4, -1, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {4, 4, 4, 2147483647, 0, 2, 1, "Texture rectangle is out of bounds (2147483647 + 2 > 4)"},
        {4, 4, 4, -1, 1, 1, 9, "Texture rectangle is out of bounds (1 + 9 > 4)"},
        {10, 8, 8, 0, 0, 8, 8, "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch)."},
        {28, 8, 8, 0, 0, 4, 4, "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch)."},
        {32, 8, 8, 0, 0, 4, 4, "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch)."},
        {2, 4, 4, 0, 0, 1, 1, "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of "
                              "supported compressed formats."},
    };
    std::vector<uint8_t> big(1024, 0);
    for (const auto& r : refusals)
    {
        LogCapture log;
        // The 7s must still be there after a refusal; the first colour is looked at as a sample.
        std::vector<ColorRGBAf> colors(64, ColorRGBAf(7, 7, 7, 7));
        EXPECT_FALSE(GetImagePixels(big.data(), r.imageWidth, r.imageHeight, r.format, r.x, r.y, r.width, r.height, colors.data()));
        EXPECT_EQ(LastMessage(log), r.message);
        EXPECT_EQ(colors[0].r, 7.0f);
    }
    // Crunched ETC, which the region decoder handles but no decoder is built for, answers false
    // with one message.
    for (int32_t format : {64})
    {
        LogCapture log;
        std::vector<ColorRGBA32> colors(64);
        EXPECT_FALSE(GetImagePixels32(big.data(), 8, 8, format, 0, 0, 8, 8, colors.data())) << format;
        EXPECT_EQ(log.Entries().size(), 1u) << format;
    }
}

// A region of an ETC or EAC image reads the pixels of the whole image decoded, whether it is the
// whole image or a rectangle that starts and ends inside blocks; PVRTC images are read whole.
TEST(PixelAccess, CompressedRegionsReadTheDecodedImage)
{
    std::vector<uint8_t> blocks(16 * 16);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = uint8_t(i * 73 + (i >> 3) * 29);
    struct Rect
    {
        // The 3 x 3 rectangle sits inside the last 4 x 4 block, while the 6 x 1 one crosses the
        // block border at x = 4.
        int x, y, width, height;
    } rects[] = {{0, 0, 8, 8}, {5, 5, 3, 3}, {1, 2, 6, 1}};
    for (int32_t format : {34, 41, 43, 45, 46, 47, 32, 30})
    {
        std::vector<uint8_t> whole(8 * 8 * 4, 0xEE);
        ASSERT_TRUE(DecompressTextureImage(format, 8, 8, blocks.data(), kTexFormatRGBA32, 8, 8, whole.data())) << format;
        for (const Rect& r : rects)
        {
            if ((format == 30 || format == 32) && r.width < 8)
                continue;
            LogCapture log;
            std::vector<ColorRGBA32> colors(size_t(r.width * r.height), ColorRGBA32(1, 2, 3, 4));
            ASSERT_TRUE(GetImagePixels32(blocks.data(), 8, 8, format, r.x, r.y, r.width, r.height, colors.data())) << format;
            EXPECT_EQ(log.Text(), "");
            for (int row = 0; row < r.height; ++row)
                for (int column = 0; column < r.width; ++column)
                {
                    // The decoded image is 8 pixels wide with 4 bytes each, so pixel (5, 5) starts
                    // at (5 * 8 + 5) * 4 = 180.
                    const uint8_t* expected = &whole[size_t(((r.y + row) * 8 + r.x + column) * 4)];
                    const ColorRGBA32& c = colors[size_t(row * r.width + column)];
                    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{expected[0], expected[1], expected[2], expected[3]}))
                        << "format " << format << " pixel (" << r.x + column << ", " << r.y + row << ")";
                }
        }
    }
}

TEST(PixelAccess, RectangleWritesAndTheirRefusals)
{
    std::vector<uint8_t> image(4 * 4 * 2, 0);
    std::vector<ColorRGBAf> colors(4, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    ASSERT_TRUE(SetImagePixels(image.data(), 4, 4, 15, 1, 2, 2, 2, 4, colors.data()));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint16_t h;
            std::memcpy(&h, &image[size_t(y * 4 + x) * 2], 2);
            // 0x3C00 is 1.0 as a half float. Format 15 keeps red alone, so the 0.5 in green leaves
            // no trace, and pixels outside the rectangle stay 0.
            EXPECT_EQ(h, (x >= 1 && x < 3 && y >= 2) ? 0x3C00 : 0) << x << "," << y;
        }
    const char kUnsupported[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
    // Format 14 is refused here although PackColorToPixel can write it. 65536 x 65536 is 2^32,
    // which would wrap to 0 in 32 bits and pass the count check, so the product has to be formed
    // in a wider type.
    struct
    {
        int32_t format;
        int x, y, width, height, count;
        const char* message;
    } refusals[] = {
        {12, 0, 0, 1, 1, 1, kUnsupported},
        {14, 0, 0, 1, 1, 1, kUnsupported},
        {4, 0, 0, 4, 4, 15, "Array size must be at least width*height"},
        {4, 0, 0, 0, 4, 16, "Width and height must be positive"},
        {4, -1, 0, 1, 1, 1, "Texture rectangle is out of bounds"},
        {4, 2147483647, 0, 1, 1, 1, "Texture rectangle is out of bounds"},
        {4, 0, 0, 65536, 65536, 2147483647, "Array size must be at least width*height"},
    };
    std::vector<uint8_t> big(4 * 4 * 16, 0);
    std::vector<ColorRGBAf> many(16, ColorRGBAf(1, 1, 1, 1));
    for (const auto& r : refusals)
    {
        LogCapture log;
        EXPECT_FALSE(SetImagePixels(big.data(), 4, 4, r.format, r.x, r.y, r.width, r.height, r.count, many.data())) << r.message;
        EXPECT_EQ(LastMessage(log), r.message);
    }
    // Checked once after the loop: a write by any of the refused calls would show here.
    EXPECT_EQ(big, std::vector<uint8_t>(big.size(), 0));
}

TEST(TextureDecodeVectors, ConstantsOfEveryMode)
{
    // 34.493244 is 5 to the power 2.2 and 4.5947938 is 2 to the power 2.2, so modes 5 and 7 can be
    // checked by hand.
    struct
    {
        int mode, colorSpace;
        float x, y, z, w;
    } cases[] = {{2, 0, 5, 1, 0, 1},         {5, 1, 34.493244f, 2.2f, 0, 1}, {9, 1, 34.493244f, 2.2f, 0, 1}, {1, 0, 2, 1, 0, 0},
                 {7, 1, 4.5947938f, 1, 0, 0}, {4, 0, 2, 1, -1, 0},          {4, 1, 2, 1, -1, 0},          {3, 1, 1, 1, 0, 0},
                 {12, 0, 1, 1, 0, 0},        {0, 1, 1, 1, 0, 0}};
    for (const auto& c : cases)
    {
        const Vector4f v = TextureDecodeVector(c.mode, c.colorSpace);
        EXPECT_EQ(v.x, c.x) << c.mode;
        EXPECT_EQ(v.y, c.y) << c.mode;
        EXPECT_EQ(v.z, c.z) << c.mode;
        EXPECT_EQ(v.w, c.w) << c.mode;
    }
    EXPECT_EQ(FloatAsBits(TextureDecodeVector(7, 1).x), FloatAsBits(4.594793796539307f));
    // 0.21404114 is the sRGB value 0.5 made linear; a tolerance is used because the conversion
    // goes through a power function.
    const Vector4f intensity = TextureDecodeVectorWithIntensity(0, 0, 1, 0.5f);
    EXPECT_NEAR(intensity.x, 0.21404114f, 1e-7f);
    EXPECT_EQ(TextureDecodeVectorWithIntensity(2, 0, 0, 0.5f).x, 2.5f);
    EXPECT_EQ(TextureDecodeVectorWithIntensity(1, 0, 0, 0.25f).x, 0.5f);
    EXPECT_EQ(TextureDecodeVectorWithIntensity(1, 1, 0, 0.5f).x, 1.0f) << "L(2v) of 1 is 1";
    EXPECT_EQ(TextureDecodeVectorWithIntensity(4, 1, 1, 0.5f).z, -1.0f);
}

/*
 * Checks the pixel-format conversion kernels byte by byte, for integer formats, floating-point
 * formats and the bridge between the two families. Helpers build seeded source pixels, run a
 * kernel over one row and return the bytes it wrote, so that different routes can be compared
 * directly. The evidence is of three kinds: literal expected bytes, the same conversion made in
 * two steps through a bridge format (ARGB32, number 5, or RGBAFloat, number 20), and the
 * one-pixel-at-a-time reference. Two of the tests go through BlitImage instead, which takes only
 * the views and their formats.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBlitter.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/PixelFormatConversions.h"
#include "Runtime/Graphics/Tests/ImageTestBytes.h"
#include "Runtime/Graphics/Tests/PixelByPixelBlitter.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/FloatConversion.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// Runs one kernel over a single row and returns exactly the row's bytes. The buffer is sized from
// `to`, so the formats passed must be the ones the kernel was looked up with, and src must hold at
// least `count` pixels.
Bytes RunKernel(const BlitKernelRef& kernel, const Bytes& src, int32_t from, int32_t to, int count)
{
    // The extra last byte is a guard that must still be 0xCD after the run and is removed before
    // returning: three RGB24 pixels get 10 bytes and give back 9. With a count of 0 the guard
    // alone is allocated, so the result is empty.
    Bytes dst(size_t(GetTextureFormatBytesPerPixel(to)) * size_t(count) + 1, 0xCD);
    BlitSpan span = {};
    span.dst = dst.data();
    span.src0 = src.data();
    span.dstBytesPerPixel = uint8_t(GetTextureFormatBytesPerPixel(to));
    span.srcBytesPerPixel = uint8_t(GetTextureFormatBytesPerPixel(from));
    span.count = uint64_t(count);
    kernel(span);
    EXPECT_EQ(dst.back(), 0xCD) << "the kernel wrote past its row";
    dst.pop_back();
    return dst;
}

// The two-step route: source to the bridge format, the bridge to the destination.
Bytes RunTwoSteps(const BlitKernelRef& first, const BlitKernelRef& second, const Bytes& src, int32_t from, int32_t bridge, int32_t to, int count)
{
    // The inner call runs first and has already dropped its guard byte, so the second kernel reads
    // exactly `count` bridge pixels.
    return RunKernel(second, RunKernel(first, src, from, bridge, count), bridge, to, count);
}

// Prefers the direct kernel and falls back to the route through ARGB32. The pixel count is derived
// from the source length, so a case states only its bytes: 4 bytes of a 2-byte format are 2
// pixels.
Bytes Integer(const Bytes& src, int32_t from, int32_t to)
{
    const int count = int(src.size()) / GetTextureFormatBytesPerPixel(from);
    const BlitKernelRef direct = FindIntegerConversionKernel(from, to);
    if (direct.IsValid())
        return RunKernel(direct, src, from, to, count);
    // Neither lookup is tested before use, so a pair without a direct kernel needs both halves in
    // the table.
    return RunTwoSteps(FindIntegerConversionKernel(from, 5), FindIntegerConversionKernel(5, to), src, from, 5, to, count);
}

// Finite floats around the rules' boundaries (NaN payloads do not survive a trip through half).
Bytes RandomFloats(size_t n, uint32_t seed)
{
    // The large and tiny values sit at the limits of half precision: 65504 is the largest finite
    // half and 65520 the midpoint of the step above it, while 2^-25, about 2.98e-8, is half the
    // smallest half and lies between 1e-8 and 3e-8. 255.5 / 255 is just above 1, where a
    // conversion to bytes has to clamp.
    static const float kSpecial[] = {0.0f, -0.0f, 0.5f, 1.0f, 2.0f, -3.25f, 65519.0f, 65520.0f, 1e-8f, 3e-8f, 1.0f / 3.0f, 255.5f / 255.0f};
    // A fixed seed makes a failing row repeatable.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> any(-2.0f, 2.0f);
    Bytes bytes(n * 4);
    for (size_t i = 0; i < n; ++i)
    {
        // About one value in three comes from the table; the rest are spread from -2 to 2, so
        // negative values and values above 1 are common.
        const float v = random() % 3 == 0 ? kSpecial[random() % (sizeof(kSpecial) / sizeof(kSpecial[0]))] : any(random);
        std::memcpy(&bytes[4 * i], &v, 4);
    }
    return bytes;
}

// Source pixels of a floating-point format, from finite floats.
Bytes RandomFloatPixels(int32_t format, int count, uint32_t seed)
{
    // Four floats per pixel, laid out as RGBAFloat, whatever the target format keeps of them.
    const Bytes floats = RandomFloats(size_t(count) * 4, seed);
    Bytes pixels(size_t(GetTextureFormatBytesPerPixel(format)) * size_t(count));
    BlitSpan span = {};
    span.dst = pixels.data();
    span.src0 = floats.data();
    span.count = uint64_t(count);
    // The floats already are RGBAFloat pixels, so no kernel is looked up for a format paired with
    // itself.
    if (format == kTexFormatRGBAFloat)
        return floats;
    // The lookup is called unchecked: `format` must have a direct kernel from RGBAFloat.
    FindFloatConversionKernel(kTexFormatRGBAFloat, format)(span);
    return pixels;
}

// The reference counterpart of RunKernel, with the pixel count taken from the source length and no
// guard byte.
Bytes OneByOne(const Bytes& src, int32_t from, int32_t to)
{
    const int count = int(src.size()) / GetTextureFormatBytesPerPixel(from);
    Bytes dst(size_t(GetTextureFormatBytesPerPixel(to)) * size_t(count), 0xCD);
    ConvertPixelsOneByOne(src.data(), from, dst.data(), to, count);
    return dst;
}

// n is in bytes, not pixels, and must not exceed the size of the input.
Bytes Prefix(const Bytes& bytes, size_t n)
{
    return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
}
}

TEST(PixelFormatConversions, IntegerDecodeAndEncodeFollowTheRule)
{
    // Bytes stand in memory order, so ARGB32 starts with alpha and 16-bit pixels are
    // little-endian. {0x41, 0x08} is 0x0841: red 1, green 2, blue 1, and replication gives 1 << 3
    // | 1 >> 2 = 8 and 2 << 2 | 2 >> 4 = 8. In the other direction low bits are cut: {200, 10, 20,
    // 30} keeps alpha's top bit and 1, 2, 3, which pack to 0x8443.
    struct
    {
        const char* what;
        Bytes src;
        int32_t from, to;
        Bytes expected;
    } cases[] = {
        {"white to Luminance8 is 254", {255, 255, 255, 255}, 5, 1001, {254}},
        {"luminance 29 + 88 + 22", {7, 100, 150, 200}, 5, 1001, {139}},
        {"RGB565 0x0841 widens by bit replication", {0x41, 0x08}, 7, 5, {255, 8, 8, 8}},
        {"RGB565 white", {0xFF, 0xFF}, 7, 5, {255, 255, 255, 255}},
        {"ARGB4444 0xF8C4", {0xC4, 0xF8}, 2, 5, {255, 136, 204, 68}},
        {"ARGB32 to ARGB1555", {200, 10, 20, 30}, 5, 1002, {0x43, 0x84}},
        {"ARGB32 to ARGB1555 without alpha", {127, 255, 255, 255}, 5, 1002, {0xFF, 0x7F}},
        {"ARGB1555 alpha bit widens to 255", {0x00, 0x80}, 1002, 5, {255, 0, 0, 0}},
        {"Alpha8 to RGB24 is black", {200}, 1, 3, {0, 0, 0}},
        {"Alpha8 to ARGB32", {200}, 1, 5, {200, 0, 0, 0}},
        {"R8 fills green, blue and alpha", {77}, 63, 5, {255, 77, 255, 255}},
        {"RG16 to RGBA32", {10, 20}, 62, 4, {10, 20, 255, 255}},
        {"Luminance8 183 to RGB565 (22, 45, 22)", {0xB7}, 1001, 7, {0xB6, 0xB5}},
        {"Luminance8 to ARGB4444", {0x9A}, 1001, 2, {0x99, 0xF9}},
        {"RGBA32 rotates into ARGB32", {1, 2, 3, 4}, 4, 5, {4, 1, 2, 3}},
        {"BGRA32 reverses into ARGB32", {1, 2, 3, 4}, 14, 5, {4, 3, 2, 1}},
        {"ABGR32 exchanges bytes 1 and 3", {1, 2, 3, 4}, 1000, 5, {1, 4, 3, 2}},
        {"ARGB32 to RGBA32", {1, 2, 3, 4}, 5, 4, {2, 3, 4, 1}},
        {"ARGB32 to BGRA32", {1, 2, 3, 4}, 5, 14, {4, 3, 2, 1}},
        {"ARGB32 to ABGR32", {1, 2, 3, 4}, 5, 1000, {1, 4, 3, 2}},
        {"BGR24 to ARGB32", {1, 2, 3}, 8, 5, {255, 3, 2, 1}},
        {"RGBA4444 narrows without rounding", {0xFF, 0x80, 0x1F, 0xF0}, 4, 13, {0x1F, 0xF8}},
        {"RGBA4444 to ARGB32", {0x1F, 0xF8}, 13, 5, {0xFF, 0xFF, 0x88, 0x11}},
        {"ARGB32 drops alpha into RGB24", {9, 1, 2, 3}, 5, 3, {1, 2, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Integer(c.src, c.from, c.to), c.expected) << c.what;
    // Each product is truncated before the sum, so white reaches 76 + 149 + 29 = 254 and not 255.
    EXPECT_EQ(gLuminanceWeights[255][0], 76);
    EXPECT_EQ(gLuminanceWeights[255][1], 149);
    EXPECT_EQ(gLuminanceWeights[255][2], 29);
    EXPECT_EQ(gLuminanceWeights[255][3], 0);
    EXPECT_EQ(gLuminanceWeights[100][0], 29) << "100 x 0.299 in float is 29.899..., truncated";
}

TEST(PixelFormatConversions, EveryDirectIntegerKernelEqualsItsTwoStepRouteAndThePixelByPixelRoad)
{
    int direct = 0;
    for (int32_t from : kBlitIntegerFormats)
        for (int32_t to : kBlitIntegerFormats)
        {
            // Negative entries of the list and a format paired with itself are left out, so they
            // do not count toward the total checked at the end.
            if (from < 0 || to < 0 || from == to)
                continue;
            const BlitKernelRef kernel = FindIntegerConversionKernel(from, to);
            if (!kernel.IsValid())
            {
                // A missing direct kernel is accepted only if both halves of the route through
                // ARGB32 exist.
                EXPECT_TRUE(FindIntegerConversionKernel(from, 5).IsValid() && FindIntegerConversionKernel(5, to).IsValid())
                    << from << " -> " << to << " has a two-step route";
                continue;
            }
            ++direct;
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            const Bytes src = RandomBytes(size_t(9 * GetTextureFormatBytesPerPixel(from)), uint32_t(from * 7919 + to));
            // Lengths from 1 to 9 let a kernel that works on groups of up to eight pixels meet a
            // short row, an exact group and one pixel over.
            for (int n = 1; n <= 9; ++n)
            {
                const Bytes row = Prefix(src, size_t(n * GetTextureFormatBytesPerPixel(from)));
                const Bytes ours = RunKernel(kernel, row, from, to, n);
                // (Kernels from or to ARGB32 are their own route.)
                if (from != 5 && to != 5)
                {
                    // Equality must be exact, so a direct kernel may not round or fill a missing
                    // channel differently from its two steps.
                    ASSERT_EQ(ours, RunTwoSteps(FindIntegerConversionKernel(from, 5), FindIntegerConversionKernel(5, to), row, from, 5, to, n)) << n;
                }
                // The first road knows no Luminance8; its rows are checked through ARGB32 only.
                if (from != 1001 && to != 1001)
                {
                    ASSERT_EQ(ours, OneByOne(row, from, to)) << n;
                }
            }
        }
    // The loop accepts a kernel that vanished as long as its two-step route exists; this count
    // catches that. It has to change together with the table.
    EXPECT_EQ(direct, 45) << "the direct integer kernels of the table";
    // A count of 0 writes nothing.
    EXPECT_EQ(RunKernel(FindIntegerConversionKernel(3, 5), Bytes(3, 1), 3, 5, 0), Bytes());
}

TEST(PixelFormatConversions, FloatFormatsMapChannelsByNameWithOneForMissingChannels)
{
    struct
    {
        const char* what;
        Bytes src;
        int32_t from, to;
        Bytes expected;
    } cases[] = {
        {"RFloat to RGBAFloat fills 1.0", FloatBytes({0.25f}), 18, 20, FloatBytes({0.25f, 1.0f, 1.0f, 1.0f})},
        {"RGHalf to ARGBFloat", HalfBytes({0x3800, 0x3400}), 16, 6, FloatBytes({1.0f, 0.5f, 0.25f, 1.0f})},
        {"RGBFloat to RGBAHalf sets alpha to one", FloatBytes({0.1f, 0.2f, 0.3f}), 23, 17,
         HalfBytes({FloatToHalf(0.1f), FloatToHalf(0.2f), FloatToHalf(0.3f), 0x3C00})},
        {"RGBAFloat to RGBFloat drops alpha", FloatBytes({1, 2, 3, 4}), 20, 23, FloatBytes({1, 2, 3})},
        {"ARGBFloat to RGBAFloat reorders", FloatBytes({4, 1, 2, 3}), 6, 20, FloatBytes({1, 2, 3, 4})},
        {"float NaN payloads copy bit for bit", Bytes{0x01, 0x00, 0x80, 0x7F}, 18, 19, Bytes{0x01, 0x00, 0x80, 0x7F, 0, 0, 0x80, 0x3F}},
        {"half NaN payloads copy bit for bit", HalfBytes({0x7C01}), 15, 16, HalfBytes({0x7C01, 0x3C00})},
        {"half to float is exact", HalfBytes({0x0001}), 15, 18, FloatBytes({std::ldexp(1.0f, -24)})},
        {"RGBAFloat to RGB9e5 drops alpha", FloatBytes({1.0f, 0.5f, 0.25f, 7.0f}), 20, 22, Bytes(4)},
        {"RGB9e5 to RGBAFloat has alpha 1", Bytes(4), 22, 20, Bytes(16)},
        {"RFloat to RGB9e5 through RGBAFloat", FloatBytes({3.0f}), 18, 22, Bytes(4)},
    };
    // The loop variable is not const because rows with RGB9e5 (22) hold only zero bytes of the
    // right size, filled in here before the blit.
    for (auto& c : cases)
    {
        if (c.to == 22)
        {
            float f[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            // At most three floats are copied, so a fourth (the 7.0) never reaches the packing,
            // and channels the source lacks keep 1.0: RFloat 3.0 is expected as (3, 1, 1). This
            // works because these sources are plain floats in red, green, blue order.
            std::memcpy(f, c.src.data(), c.src.size() < 12 ? c.src.size() : 12);
            const uint32_t packed = PackRGB9E5(f[0], f[1], f[2]);
            std::memcpy(c.expected.data(), &packed, 4);
        }
        if (c.from == 22)
        {
            // The largest channel sets the shared exponent: 100 gives steps of 0.25, so 0.75, 2
            // and 100 are 3, 8 and 400 steps, without loss.
            const uint32_t packed = PackRGB9E5(0.75f, 2.0f, 100.0f);
            std::memcpy(c.src.data(), &packed, 4);
            const ColorRGBAf color = UnpackRGB9E5(packed);
            c.expected = FloatBytes({color.r, color.g, color.b, 1.0f});
        }
        // The result is compared as bytes, since NaN never equals itself as a float and -0.0 would
        // equal 0.0.
        Bytes dst(c.expected.size(), 0xCD);
        ImageView src, out;
        src.Init(1, 1, int(c.src.size()), c.from, c.src.data());
        out.Init(1, 1, int(dst.size()), c.to, dst.data());
        BlitImage(src, out, 0);
        EXPECT_EQ(dst, c.expected) << c.what;
    }
}

TEST(PixelFormatConversions, EveryDirectFloatKernelEqualsItsRouteThroughRGBAFloatAndThePixelByPixelRoad)
{
    int direct = 0;
    for (int32_t from : kBlitFloatFormats)
        for (int32_t to : kBlitFloatFormats)
        {
            if (from == to)
                continue;
            const BlitKernelRef kernel = FindFloatConversionKernel(from, to);
            if (!kernel.IsValid())
            {
                // Only pairs that involve RGB9e5 may lack a direct kernel.
                EXPECT_TRUE(from == 22 || to == 22) << from << " -> " << to;
                continue;
            }
            ++direct;
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            const Bytes src = RandomFloatPixels(from, 9, uint32_t(from * 31 + to));
            for (int n = 1; n <= 9; ++n)
            {
                const Bytes row = Prefix(src, size_t(n * GetTextureFormatBytesPerPixel(from)));
                const Bytes ours = RunKernel(kernel, row, from, to, n);
                ASSERT_EQ(ours, OneByOne(row, from, to)) << n;
                // A pair with RGBAFloat at either end is already a single step of this route, so
                // it is compared with the reference alone.
                if (from != 20 && to != 20)
                {
                    ASSERT_EQ(ours, RunTwoSteps(FindFloatConversionKernel(from, 20), FindFloatConversionKernel(20, to), row, from, 20, to, n)) << n;
                }
            }
        }
    // As with the integer kernels, the count exposes an RGB9e5 kernel that disappeared, which the
    // loop would skip.
    EXPECT_EQ(direct, 58) << "the direct floating-point kernels of the table";
}

TEST(PixelFormatConversions, ARGB32AndFloatsConvertBothWays)
{
    // The float nearest to 1/255, given by its bits. Multiplying by it can differ from dividing by
    // 255 in the last bit, which the bitwise comparisons below would show.
    const float k = BitsAsFloat(0x3B808081u);
    Bytes argb(256 * 4);
    for (int v = 0; v < 256; ++v)
    {
        // Each channel follows its own pattern, so swapped channels show up. Blue wraps modulo
        // 256: v = 100 stores 44.
        argb[size_t(v) * 4 + 0] = uint8_t(255 - v);
        argb[size_t(v) * 4 + 1] = uint8_t(v);
        argb[size_t(v) * 4 + 2] = uint8_t(v / 2);
        argb[size_t(v) * 4 + 3] = uint8_t(3 * v);
    }
    const Bytes rgba = RunKernel(FindArgb32ToFloatKernel(5, 20), argb, 5, 20, 256);
    // Red moves from byte 1 to float 0 and alpha from byte 0 to float 3.
    for (int v = 0; v < 256; ++v)
    {
        float f[4];
        std::memcpy(f, &rgba[size_t(v) * 16], 16);
        EXPECT_EQ(FloatAsBits(f[0]), FloatAsBits(float(v) * k)) << v;
        EXPECT_EQ(FloatAsBits(f[3]), FloatAsBits(float(255 - v) * k)) << v;
    }
    EXPECT_EQ(RunKernel(FindArgb32ToFloatKernel(5, 18), {0, 255, 0, 0}, 5, 18, 1), FloatBytes({1.0f})) << "255 gives exactly 1";
    // Green and blue are 9 to show that a one-channel target takes red alone.
    EXPECT_EQ(RunKernel(FindArgb32ToFloatKernel(5, 18), {0, 0, 9, 9}, 5, 18, 1), FloatBytes({0.0f}));
    EXPECT_FALSE(FindArgb32ToFloatKernel(4, 18).IsValid()) << "only ARGB32 bridges into floating point";
    // Back to bytes: below zero and NaN give 0, 0.5 gives 128, 1 and above give 255.
    struct
    {
        float in;
        uint8_t out;
    } bytes[] = {{0.5f, 128}, {-0.2f, 0}, {3.0f, 255}, {BitsAsFloat(0x7FC00000u), 0}, {1.0f, 255}, {0.0f, 0}, {1.0f / 255.0f, 1}};
    // The source is RGFloat (19) with green 0, so the expected pixel has alpha and blue filled
    // with 255. 0.5 x 255 is 127.5 and must round up to 128.
    for (const auto& b : bytes)
        EXPECT_EQ(RunKernel(FindFloatToArgb32Kernel(19), FloatBytes({b.in, 0.0f}), 19, 5, 1), (Bytes{255, b.out, 0, 255})) << b.in;
    // Every bridge kernel against the first road.
    for (int32_t format : kBlitFloatFormats)
    {
        SCOPED_TRACE(format);
        // (The first road multiplied by 1/255 on the way to RGB9e5, where the rule divides.)
        if (format != 22)
        {
            EXPECT_EQ(RunKernel(FindArgb32ToFloatKernel(5, format), argb, 5, format, 256), OneByOne(argb, 5, format));
        }
        // Unlike the other direction, this one includes RGB9e5.
        const Bytes floats = RandomFloatPixels(format, 64, uint32_t(format));
        EXPECT_EQ(RunKernel(FindFloatToArgb32Kernel(format), floats, format, 5, 64), OneByOne(floats, format, 5));
    }
    // RGB9e5 divides by 255 before packing.
    uint32_t packed = 0;
    // The returned vector lives only until the end of this statement, so its bytes are copied out
    // within it.
    std::memcpy(&packed, RunKernel(FindArgb32ToFloatKernel(5, 22), {0, 51, 102, 255}, 5, 22, 1).data(), 4);
    EXPECT_EQ(packed, PackRGB9E5(51.0f / 255.0f, 102.0f / 255.0f, 1.0f));
}

TEST(PixelFormatConversions, TheBlockedRFloatKernelGivesThePlainKernelsBytes)
{
    const BlitKernelRef entry = FindFloatToArgb32Kernel(18);
    ASSERT_TRUE(entry.IsValid());
    // An ASSERT, because the next step reads payload.blocked, which belongs to this invoker.
    ASSERT_EQ(entry.invoke, &InvokeBlockedBlitKernel);
    // The kernel inside the blocked entry, wrapped to run without the blocking, serves as the
    // reference.
    const BlitKernelRef plain = MakeBlitKernelRef(entry.payload.blocked->kernel);
    // Twelve chosen values put NaNs of both signs, infinities and out-of-range numbers among
    // ordinary ones; the 20 random floats added below bring the row to 32.
    Bytes src = FloatBytes({0.5f, -0.2f, 3.0f, BitsAsFloat(0x7FC00000u), 1.0f, 0.0f, -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::infinity(), BitsAsFloat(0xFFC00001u), 0.999f, 1e-9f, -0.0f});
    const Bytes more = RandomFloats(20, 5);
    src.insert(src.end(), more.begin(), more.end());
    // Starts at 0, so the empty row and each length up to 32 are compared, whether or not it fills
    // whole blocks.
    for (int n = 0; n <= 32; ++n)
    {
        const Bytes row = Prefix(src, size_t(n) * 4);
        ASSERT_EQ(RunKernel(entry, row, 18, 5, n), RunKernel(plain, row, 18, 5, n)) << n;
    }
    // Literal bytes guard against both kernels being wrong in the same way. The 32 source bytes
    // are eight floats, and red comes out as 128, 0, 255, 0, 255, 0, 0, 255, the fourth from NaN
    // and the last two from the infinities.
    EXPECT_EQ(RunKernel(entry, Prefix(src, 32), 18, 5, 8),
              (Bytes{255, 128, 255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255,
                     255, 255, 255, 255}));
}

TEST(PixelFormatConversions, MixedRoutesComposeTheRulesThroughARGB32)
{
    // RGB565 to RGBAHalf: to ARGB32, then to floats; RGBAHalf to ARGB1555: to ARGB32, then on.
    const Bytes rgb565 = RandomBytes(2 * 7, 3);
    Bytes half(8 * 7), viaArgb(4 * 7), expected(8 * 7);
    ImageView src, dst;
    // Rows are tightly packed: 7 pixels of 2 bytes make the pitch 14, and 7 of 8 bytes make 56
    // below.
    src.Init(7, 1, 14, 7, const_cast<uint8_t*>(rgb565.data()));
    dst.Init(7, 1, 56, 17, half.data());
    BlitImage(src, dst, 0);
    // The ARGB32 step comes from the reference, so the expectation does not depend on the RGB565
    // kernel.
    ConvertPixelsOneByOne(rgb565.data(), 7, viaArgb.data(), 5, 7);
    EXPECT_EQ(half, RunKernel(FindArgb32ToFloatKernel(5, 17), viaArgb, 5, 17, 7));
    Bytes argb1555(2 * 7, 0);
    ImageView back;
    back.Init(7, 1, 14, 1002, argb1555.data());
    // The half-float image just written becomes the source, so the order of the two blits matters.
    BlitImage(dst, back, 0);
    // The expected bytes repeat the route by hand: the inner call brings the halves to ARGB32, the
    // outer one narrows them to ARGB1555.
    EXPECT_EQ(argb1555, RunKernel(FindIntegerConversionKernel(5, 1002), RunKernel(FindFloatToArgb32Kernel(17), half, 17, 5, 7), 5, 1002, 7));
}

/*
 * Checks the kernels that scale rows of pixels, and the image blits built on them, against
 * hand-worked bytes, a plainly written reference or the same blit done in separate steps. Kernel
 * tests go through RunScale, which fills one BlitSpan and calls the kernel found for the format;
 * image tests mostly go through Blit, which wraps byte vectors in views. Both fill the output with
 * 0xCD first, so unwritten pixels show and a refused blit can be recognised. Kernel positions are
 * 16.16 fixed point: the upper half picks the source pixel, the lower half is the fraction towards
 * the next. Random input starts from fixed seeds, so failures repeat.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBlitter.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/Tests/ImageTestBytes.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// One kernel call on rows of raw bytes; the rows keep a spare pixel after their last one.
Bytes RunScale(int32_t format, int mode, const Bytes& row0, const Bytes& row1, int count, uint32_t xStart, uint32_t xStep, uint32_t yWeight)
{
    const int bytes = GetTextureFormatBytesPerPixel(format);
    // A bilinear kernel may read the pixel after the one it stands on even when the fraction is 0.
    // The extra zero pixel keeps that read inside the buffer for the last pixel of a row.
    Bytes a = row0, b = row1;
    a.resize(a.size() + size_t(bytes), 0);
    b.resize(b.size() + size_t(bytes), 0);
    Bytes dst(size_t(bytes) * size_t(count), 0xCD);
    BlitSpan span = {};
    span.dst = dst.data();
    span.src0 = a.data();
    span.src1 = b.data();
    span.dstBytesPerPixel = span.srcBytesPerPixel = uint8_t(bytes);
    span.count = uint64_t(count);
    span.xStart = xStart;
    span.xStep = xStep;
    // Integer kernels take this as a fraction of 65536, floating-point kernels as the bits of a
    // float. Callers use FloatWeight for the latter.
    span.yWeight = yWeight;
    // The mode is not used for floating-point formats, which are looked up by format alone.
    const BlitKernelRef kernel = IsBlitFloatFormat(format) ? FindFloatBilinearKernel(format) : FindScaleKernel(format, mode);
    EXPECT_TRUE(kernel.IsValid()) << format;
    // The expectation above does not stop the function, so a missing kernel must not be called.
    // The result is then all 0xCD.
    if (kernel.IsValid())
        kernel(span);
    return dst;
}

// Carries a float through the integer weight field unchanged: 1.0f becomes 0x3F800000, not 1.
uint32_t FloatWeight(float w)
{
    uint32_t bits;
    std::memcpy(&bits, &w, 4);
    return bits;
}

// The view points into the vector, which has to outlive it and must not be resized meanwhile. Blit
// depends on this to find the result in its own vector. Rows are packed without padding.
ImageView ViewOf(Bytes& bytes, int width, int height, int32_t format)
{
    ImageView view;
    view.Init(width, height, GetTextureFormatRowBytes(width, format), format, bytes.data());
    return view;
}

Bytes Blit(const Bytes& src, int srcWidth, int srcHeight, int32_t from, int dstWidth, int dstHeight, int32_t to, int mode)
{
    // The source is copied because a view needs writable bytes, while callers pass constants and
    // temporaries.
    Bytes in = src;
    Bytes out(size_t(GetTextureFormatRowBytes(dstWidth, to)) * size_t(dstHeight), 0xCD);
    BlitImage(ViewOf(in, srcWidth, srcHeight, from), ViewOf(out, dstWidth, dstHeight, to), mode);
    return out;
}

// Fields of a pixel value (width and position) of the integer bilinear layouts.
struct Field
{
    // For example {5, 11} covers bits 11 to 15: shift right by 11, then mask with 0x1F.
    int bits, shift;
};

// The rule written out field by field: h0, h1 across, then down, each shift truncating.
Bytes ReferenceBilinear(const Bytes& row0, const Bytes& row1, int bytes, const std::vector<Field>& fields, int p, int count, uint32_t xStart,
                        uint32_t xStep, uint32_t yWeight)
{
    // The same spare pixel as in RunScale, since the pixel at k + 1 is read here even when its
    // weight is 0.
    Bytes a = row0, b = row1;
    a.resize(a.size() + size_t(bytes), 0);
    b.resize(b.size() + size_t(bytes), 0);
    // Pixels are assembled with the lowest byte first: the bytes 00 F8 give 0xF800.
    const auto value = [bytes](const Bytes& row, size_t k) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint32_t(row[k * size_t(bytes) + size_t(i)]) << (8 * i);
        return v;
    };
    Bytes out(size_t(bytes) * size_t(count));
    // p is the number of fraction bits kept. With p = 8, one is 256 and the weight 0xFFFF becomes
    // 255, so the second row never gets the full weight.
    const uint32_t one = 1u << p, fy = yWeight >> (16 - p);
    uint32_t x = xStart;
    for (int i = 0; i < count; ++i, x += xStep)
    {
        const size_t k = x >> 16;
        // With p = 8 the position 0x18000 gives k = 1 and fx = 128, halfway between pixels 1 and
        // 2.
        const uint32_t fx = (x >> (16 - p)) & (one - 1);
        uint32_t result = 0;
        for (const Field& f : fields)
        {
            const auto field = [&](const Bytes& row, size_t at) { return uint64_t((value(row, at) >> f.shift) & ((1u << f.bits) - 1)); };
            const uint64_t h0 = (field(a, k) * (one - fx) + field(a, k + 1) * fx) >> p;
            const uint64_t h1 = (field(b, k) * (one - fx) + field(b, k + 1) * fx) >> p;
            // The two weights add up to one, so a blended field never exceeds its largest input
            // and cannot spill into the field beside it.
            result |= uint32_t((h0 * (one - fy) + h1 * fy) >> p) << f.shift;
        }
        for (int c = 0; c < bytes; ++c)
            out[size_t(i) * size_t(bytes) + size_t(c)] = uint8_t(result >> (8 * c));
    }
    return out;
}
}

TEST(ScalingKernels, FixedPointExamples)
{
    // 255 * 128 is 32640, and shifting right by 8 cuts 127.5 down to 127.
    EXPECT_EQ(RunScale(5, 2, {0, 0, 0, 0, 255, 255, 255, 255}, Bytes(8, 0), 1, 0x8000, 0, 0), Bytes(4, 127)) << "fx 128: 127, not 128";
    // 255 * 255 is 65025, and shifting right by 8 gives 254: even the largest weight does not
    // quite reach the second row.
    EXPECT_EQ(RunScale(63, 2, {0}, {255}, 1, 0, 0, 0xFFFF), Bytes{254}) << "yWeight 0xFFFF is fy 255";
    EXPECT_EQ(RunScale(3, 2, {0, 0, 0}, {255, 255, 255}, 1, 0, 0, 0xFFFF), Bytes(3, 254));
    // RGB565 red 0 and 31 at fx 16; ARGB4444 fields 0 and 15 at fx 8; RG16 at fraction 0x8000.
    EXPECT_EQ(RunScale(7, 2, {0x00, 0x00, 0x00, 0xF8}, Bytes(4, 0), 1, 0x8000, 0, 0), (Bytes{0x00, 15 << 3}));
    // Four fraction bits are kept: 15 * 8 is 120, and 120 >> 4 is 7 in each of the four fields.
    EXPECT_EQ(RunScale(2, 2, {0x00, 0x00, 0xFF, 0xFF}, Bytes(4, 0), 1, 0x8000, 0, 0), (Bytes{0x77, 0x77}));
    // Both channels use the full 16-bit fraction: 10 and 30 meet at 20, 200 and 100 at 150.
    EXPECT_EQ(RunScale(62, 2, {10, 200, 30, 100}, Bytes(4, 0), 1, 0x8000, 0, 0), (Bytes{20, 150}));
    // These are the half-float bits of 1.0 and 2.0. The result 1.5 is 0x3E00, stored low byte
    // first.
    const uint16_t halves[2] = {0x3C00, 0x4000};
    Bytes rhalf(4);
    std::memcpy(rhalf.data(), halves, 4);
    EXPECT_EQ(RunScale(15, 2, rhalf, rhalf, 1, 0x8000, 0, FloatWeight(0.0f)), (Bytes{0x00, 0x3E})) << "1.0 and 2.0 give 1.5";
    // Point sampling picks x >> 16.
    const Bytes row = {0, 1, 2, 3, 4, 5, 6, 7};
    // The positions are 0.5, 2.5, 4.5 and 6.5, and dropping the fraction leaves 0, 2, 4 and 6.
    EXPECT_EQ(RunScale(63, 1, row, row, 4, 0x8000, 0x20000, 0), (Bytes{0, 2, 4, 6}));
    // The positions are 0.25, 0.75, 1.25 and 1.75: point sampling does not round 0.75 up to 1.
    EXPECT_EQ(RunScale(63, 1, row, row, 4, 0x4000, 0x8000, 0), (Bytes{0, 0, 1, 1}));
}

TEST(ScalingKernels, ZeroFractionsReproduceTheFirstRowsPixelInEveryKernel)
{
    for (int32_t format : {5, 1000, 14, 4, 1001, 1, 63, 3, 8, 7, 2, 13, 62, 18, 19, 23, 20, 6, 15, 16, 17, 22})
    {
        const int bytes = GetTextureFormatBytesPerPixel(format);
        // The second row has its own seed, so any weight leaking in from it changes the result.
        Bytes row0 = RandomBytes(size_t(bytes) * 4, uint32_t(format)), row1 = RandomBytes(size_t(bytes) * 4, uint32_t(format) + 1);
        if (IsBlitFloatFormat(format))
        {
            // Finite values: a float pixel then reads back as itself.
            for (size_t i = 0; i + 1 < row0.size(); i += 2)
            {
                // Clearing the top two bits of the high byte removes the sign and the highest
                // exponent bit. The exponent can then not be all ones, which rules out infinities
                // and NaNs.
                row0[i + 1] &= 0x3F;
                row1[i + 1] &= 0x3F;
            }
            // Shared-exponent pixels as the packer writes them, so that they pack back to themselves.
            for (size_t i = 0; format == 22 && i < row0.size(); i += 4)
            {
                // Just the first row is repacked, because the expected pixel comes from it and the
                // second row has weight 0.
                const uint32_t packed = PackRGB9E5(0.3f * float(i) + 0.1f, float(row0[i]) / 7.0f, 2.5f);
                std::memcpy(&row0[i], &packed, 4);
            }
        }
        const uint32_t weight = IsBlitFloatFormat(format) ? FloatWeight(0.0f) : 0u;
        // The start 0x10000 is pixel 1 with fraction 0, so exactly the second pixel of the first
        // row is expected.
        Bytes expected(row0.begin() + bytes, row0.begin() + 2 * bytes);
        EXPECT_EQ(RunScale(format, 2, row0, row1, 1, 0x10000, 0, weight), expected) << format;
    }
}

TEST(ScalingKernels, PackedIntegerKernelsEqualTheRuleFieldByField)
{
    // p differs by layout: 8 bits for the plain byte formats, 5 for RGB565, 4 for ARGB4444 and the
    // full 16 for RG16. The reference has to truncate at the same width as the kernel to match it
    // exactly.
    struct
    {
        int32_t format;
        int p;
        std::vector<Field> fields;
    } layouts[] = {
        {5, 8, {{8, 0}, {8, 8}, {8, 16}, {8, 24}}},
        {1, 8, {{8, 0}}},
        {3, 8, {{8, 0}, {8, 8}, {8, 16}}},
        {7, 5, {{5, 11}, {6, 5}, {5, 0}}},
        {2, 4, {{4, 0}, {4, 4}, {4, 8}, {4, 12}}},
        {62, 16, {{8, 0}, {8, 8}}},
    };
    std::mt19937 random(11);
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE(layout.format);
        const int bytes = GetTextureFormatBytesPerPixel(layout.format);
        for (int trial = 0; trial < 40; ++trial)
        {
            const Bytes row0 = RandomBytes(size_t(bytes) * 16, random()), row1 = RandomBytes(size_t(bytes) * 16, random());
            // The limits keep all reads inside the 16 pixels: a start below 2 and eleven steps
            // below 0.5 end before 7.5, so pixel 8 is the last one touched.
            const uint32_t xStart = random() % 0x20000, xStep = random() % 0x8000, yWeight = random() & 0xFFFF;
            ASSERT_EQ(RunScale(layout.format, 2, row0, row1, 12, xStart, xStep, yWeight),
                      ReferenceBilinear(row0, row1, bytes, layout.fields, layout.p, 12, xStart, xStep, yWeight))
                << xStart << " " << xStep << " " << yWeight;
        }
    }
}

// Halving, the step of every mip level, has its own four-pixel path in the 4-byte kernel: it must
// keep the rule's truncation exactly, for any count (the tail after the last group of four) and
// any start pixel, and a fraction just off one half must leave that path.
TEST(ScalingKernels, HalvingFourByteRowsKeepsTheRule)
{
    const std::vector<Field> fields = {{8, 0}, {8, 8}, {8, 16}, {8, 24}};
    std::mt19937 random(23);
    struct
    {
        // 0x80FF still keeps 128 in its upper eight bits and so counts as one half, while 0x7FFF
        // and 0x7F00 keep 127 and do not. The starts 0x180FF and 0x38000 begin at pixels 1 and 3.
        uint32_t xStart, yWeight;
    } steps[] = {{0x8000, 0x8000}, {0x180FF, 0x80FF}, {0x38000, 0x8000}, {0x8000, 0x7FFF}, {0x7F00, 0x8000}};
    for (const auto& step : steps)
    {
        // Thirteen is three groups of four and one more, so tails of each length from 0 to 3
        // occur.
        for (int count = 1; count <= 13; ++count)
        {
            // Each row holds 2 * (count + 2) pixels of four bytes. Starting at most at 3.5 and
            // stepping by 2, the last output reads pixels 2 * count + 1 and 2 * count + 2, both
            // inside the row.
            const Bytes row0 = RandomBytes(size_t(8) * size_t(count + 2), random()), row1 = RandomBytes(size_t(8) * size_t(count + 2), random());
            ASSERT_EQ(RunScale(5, 2, row0, row1, count, step.xStart, 0x20000, step.yWeight),
                      ReferenceBilinear(row0, row1, 4, fields, 8, count, step.xStart, 0x20000, step.yWeight))
                << count << " " << step.xStart << " " << step.yWeight;
        }
    }
}

TEST(ScalingKernels, FloatKernelsBlendInTheRulesOrderOfOperations)
{
    // ARGBFloat and RGBAHalf rows of 6 pixels at random fractions, against the rule written out.
    std::mt19937 random(4);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    for (const bool half : {false, true})
    {
        const int32_t format = half ? 17 : 6;
        // Six outputs need seven source pixels: a start and five steps, each below 1, end below 6,
        // so the neighbour read last is at most pixel 6.
        const size_t element = half ? 2 : 4, channels = 4, pixels = 7;
        std::vector<float> rows[2];
        Bytes bytes[2];
        for (int r = 0; r < 2; ++r)
            for (size_t i = 0; i < pixels * channels; ++i)
            {
                const float v = value(random);
                // The reference for halves starts from the value after rounding to half, because
                // that is what the kernel reads from the bytes.
                rows[r].push_back(half ? HalfToFloat(FloatToHalf(v)) : v);
                const uint16_t h = FloatToHalf(v);
                const uint8_t* p = half ? reinterpret_cast<const uint8_t*>(&h) : reinterpret_cast<const uint8_t*>(&v);
                bytes[r].insert(bytes[r].end(), p, p + element);
            }
        for (int trial = 0; trial < 20; ++trial)
        {
            const uint32_t xStart = random() % 0x10000, xStep = random() % 0x10000;
            // A 16-bit number times 1/65536 is exact in a float, so the weight itself adds no
            // rounding error.
            const float fy = float(random() & 0xFFFF) * (1.0f / 65536.0f);
            const Bytes ours = RunScale(format, 2, bytes[0], bytes[1], 6, xStart, xStep, FloatWeight(fy));
            uint32_t x = xStart;
            for (size_t i = 0; i < 6; ++i, x += xStep)
                for (size_t c = 0; c < channels; ++c)
                {
                    const size_t k = x >> 16;
                    const float fx = float(x & 0xFFFF) * (1.0f / 65536.0f);
                    const float wx = 1.0f - fx, wy = 1.0f - fy;
                    // Both neighbours are weighted and added, first across and then down. The
                    // result is compared bit for bit, so an equivalent form such as a + fx * (b -
                    // a) could fail by rounding differently.
                    const float h0 = wx * rows[0][k * channels + c] + fx * rows[0][(k + 1) * channels + c];
                    const float h1 = wx * rows[1][k * channels + c] + fx * rows[1][(k + 1) * channels + c];
                    const float expected = wy * h0 + fy * h1;
                    if (half)
                    {
                        uint16_t h;
                        std::memcpy(&h, &ours[(i * channels + c) * 2], 2);
                        // The blend stays in float and is rounded to half once, at the end.
                        // Rounding h0 and h1 as well could change the last bit.
                        ASSERT_EQ(h, FloatToHalf(expected)) << half << " " << i << " " << c;
                    }
                    else
                    {
                        float f;
                        std::memcpy(&f, &ours[(i * channels + c) * 4], 4);
                        // Comparing bits rather than values also tells 0.0 from -0.0.
                        ASSERT_EQ(FloatAsBits(f), FloatAsBits(expected)) << i << " " << c;
                    }
                }
        }
    }
}

TEST(ImageBlitterScaling, SamplePositionsOfPointAndBilinearScaling)
{
    const Bytes row = {10, 20, 30, 40};
    // Point sampling takes the source position at the centre of each output pixel: 0.5 * 2 = 1 and
    // 1.5 * 2 = 3.
    EXPECT_EQ(Blit(row, 4, 1, 63, 2, 1, 63, 1), (Bytes{20, 40})) << "point 4 -> 2 takes columns 1 and 3";
    EXPECT_EQ(Blit({10, 20}, 2, 1, 63, 4, 1, 63, 1), (Bytes{10, 10, 20, 20})) << "point 2 -> 4";
    // When enlarging, bilinear positions run from the first source pixel to the last, here in
    // steps of (2 - 1) / (3 - 1) = 0.5.
    EXPECT_EQ(Blit({0, 200}, 2, 1, 63, 3, 1, 63, 2), (Bytes{0, 100, 200})) << "bilinear 2 -> 3 samples 0, 0.5 and 1";
    // When shrinking, the step is 4 / 2 = 2 and the first position is half a pixel before the
    // output's centre, so each output averages two neighbours.
    EXPECT_EQ(Blit(row, 4, 1, 63, 2, 1, 63, 2), (Bytes{15, 35})) << "bilinear 4 -> 2 samples 0.5 and 2.5";
    EXPECT_EQ(Blit(row, 1, 4, 63, 1, 2, 63, 1), (Bytes{20, 40})) << "rows step as columns do";
    // Equal widths: every column kept, only vertical filtering (rows 0, 0.5 and 1 of two).
    const Bytes rows = {0, 10, 20, 30, 100, 110, 120, 130};
    // The middle row is halfway between the two source rows: 0 and 100 give 50, 10 and 110 give
    // 60.
    EXPECT_EQ(Blit(rows, 4, 2, 63, 4, 3, 63, 2), (Bytes{0, 10, 20, 30, 50, 60, 70, 80, 100, 110, 120, 130}));
    // The last row and column of an enlarging blit sample the last source pixel exactly (2 -> 5,
    // steps of 0.25); the tight source has no byte after it, and none is read.
    Bytes tight = {1, 2, 3, 4};
    OwnedImage wide(5, 5, 63);
    ImageView view;
    view.Init(2, 2, 2, 63, tight.data());
    BlitImage(view, wide, 2);
    // In the bottom row, columns 0, 2 and 4 stand at source positions 0, 0.5 and 1. The middle one
    // is 3.5, truncated to 3.
    EXPECT_EQ((Bytes{wide.GetRow(4)[0], wide.GetRow(4)[2], wide.GetRow(4)[4]}), (Bytes{3, 3, 4}));
    EXPECT_EQ((Bytes{wide.GetRow(0)[4], wide.GetRow(2)[4]}), (Bytes{2, 3}));
    // Floating-point images always filter bilinearly, also in mode 1.
    float floats[2] = {0.0f, 1.0f}, out[3] = {};
    ImageView fsrc, fdst;
    fsrc.Init(2, 1, 8, 18, reinterpret_cast<uint8_t*>(floats));
    fdst.Init(3, 1, 12, 18, reinterpret_cast<uint8_t*>(out));
    BlitImage(fsrc, fdst, 1);
    // Halfway between 0 and 1, point sampling would have returned one of the two ends.
    EXPECT_EQ(out[1], 0.5f);
}

TEST(ImageBlitterScaling, ConversionFusedWithScalingEqualsConvertingFirstOrLast)
{
    // The last column is the format in which the filtering is expected to happen. The order
    // matters because each conversion and each blend may lose bits. For mode 1 it is worked out in
    // the loop from the widths.
    struct
    {
        int32_t from, to;
        int mode;
        int32_t working;
    } cases[] = {
        {7, 4, 2, 4},     // bilinear in the destination's 32-bit layout
        {5, 7, 2, 5},     // bilinear in the source's, then converted
        {7, 2, 2, 7},     // RGB565 comes first in the priority list
        {1002, 13, 2, 13},
        {1002, 7, 2, 7},
        {1002, 1002, 2, 5}, // no ARGB1555 kernel: filtered in ARGB32
        {3, 1002, 2, 3},
        {7, 4, 1, 0},     // point sampling in the narrower side's format
        {4, 7, 1, 0},
    };
    // The sizes shrink both sides, enlarge both, keep the width while growing in height, and
    // shrink one side while enlarging the other.
    const int sizes[][4] = {{9, 7, 4, 3}, {5, 4, 11, 9}, {6, 6, 6, 13}, {8, 3, 3, 8}};
    for (const auto& c : cases)
        for (const auto& s : sizes)
        {
            SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " mode " << c.mode << " " << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3]);
            const Bytes src = RandomBytes(size_t(GetTextureFormatRowBytes(s[0], c.from)) * size_t(s[1]), uint32_t(c.from + s[2]));
            const Bytes fused = Blit(src, s[0], s[1], c.from, s[2], s[3], c.to, c.mode);
            int32_t working = c.working;
            // Point sampling from 9 to 4 columns works in the source format and converts just the
            // 4 that remain. From 5 to 11 the 5 columns are converted first.
            if (c.mode == 1)
                working = s[0] > s[2] ? c.from : c.to;
            // The separate route converts to the working format, scales there and converts to the
            // target. Where the working format equals one end, that step is a plain copy.
            const Bytes converted = Blit(src, s[0], s[1], c.from, s[0], s[1], working, 0);
            const Bytes scaled = Blit(converted, s[0], s[1], working, s[2], s[3], working, c.mode);
            EXPECT_EQ(fused, Blit(scaled, s[2], s[3], working, s[2], s[3], c.to, 0));
        }
}

TEST(ImageBlitterScaling, FloatAndIntegerImagesScaleInTheFloatFormat)
{
    // RFloat 4 x 4 to RGBA32 2 x 2 filters in RFloat, then converts.
    float values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = float(i) / 16.0f;
    Bytes src(64);
    std::memcpy(src.data(), values, 64);
    const Bytes filtered = Blit(src, 4, 4, 18, 2, 2, 18, 2);
    // Filtering first keeps the float precision. Converting the source to bytes first would
    // truncate or round before the blend.
    EXPECT_EQ(Blit(src, 4, 4, 18, 2, 2, 4, 2), Blit(filtered, 2, 2, 18, 2, 2, 4, 0));
    // RGB24 to RHalf enlarged: converted at the source size, then filtered in RHalf.
    const Bytes rgb = RandomBytes(3 * 3 * 2, 9);
    const Bytes half = Blit(rgb, 3, 2, 3, 3, 2, 15, 0);
    EXPECT_EQ(Blit(rgb, 3, 2, 3, 7, 5, 15, 2), Blit(half, 3, 2, 15, 7, 5, 15, 2));
    // Two different floating-point formats do not scale.
    LogCapture log;
    // Eight bytes are the 2 x 2 target at two bytes per pixel, and all of them must be untouched.
    EXPECT_EQ(Blit(src, 4, 4, 18, 2, 2, 15, 2), Bytes(8, 0xCD));
    EXPECT_NE(log.Text().find("Bilinear floating-point blitter is not supported for different pixel formats"), std::string::npos);
}

TEST(ImageBlitterScaling, RoutesWithoutKernelsAreRefusedOnEveryPath)
{
    // The source is 2 x 2, so a target width of 2 tests the unscaled route, while 1 and 3 test
    // shrinking and enlarging. The refusal must be the same on each route.
    struct
    {
        int32_t from, to;
        int mode;
        int dstWidth;
        const char* message;
    } cases[] = {
        {21, 4, 0, 2, "Remapping between formats 21 -> 4 is not supported"},
        {21, 4, 1, 1, "Remapping between formats 21 -> 4 is not supported"},
        {21, 4, 2, 3, "Remapping between formats 21 -> 4 is not supported"},
        {21, 21, 2, 3, "Remapping between formats 21 -> 21 is not supported"},
        {21, 18, 0, 2, "Remapping between formats 21 -> 18 is not supported"},
        {21, 18, 2, 3, "Remapping between formats 21 -> 18 is not supported"},
        {18, 21, 0, 2, "Remapping between formats 18 -> 21 is not supported"},
        {18, 21, 2, 3, "Remapping between formats 18 -> 21 is not supported"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        const Bytes src(size_t(GetTextureFormatRowBytes(2, c.from)) * 2, 0x11);
        EXPECT_EQ(Blit(src, 2, 2, c.from, c.dstWidth, 2, c.to, c.mode), Bytes(size_t(GetTextureFormatRowBytes(c.dstWidth, c.to)) * 2, 0xCD))
            << c.message;
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.message << " mode " << c.mode;
    }
    // A format copies and point-samples into itself without a conversion kernel.
    const Bytes yuy2 = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Blit(yuy2, 4, 1, 21, 4, 1, 21, 0), yuy2);
    // Columns 1 and 3 are taken as whole two-byte units, bytes 3, 4 and 7, 8, without looking at
    // what they hold.
    EXPECT_EQ(Blit(yuy2, 4, 1, 21, 2, 1, 21, 1), (Bytes{3, 4, 7, 8}));
}

TEST(ImageBlitterScaling, LargeSidesScaleAtTheirPositionsOrAreRefused)
{
    // A source of 40000 columns: the positions are formed in 64 bits (5000, 15000, 25000, 35000).
    Bytes wide(40000);
    // Each run of 1000 columns shares one value, so column 5000 reads 5 and the result names the
    // column it came from.
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = uint8_t(i / 1000);
    // Position 35000 in 16.16 is 2293760000, which is beyond a signed 32-bit number.
    EXPECT_EQ(Blit(wide, 40000, 1, 63, 4, 1, 63, 1), (Bytes{5, 15, 25, 35}));
    // Bilinear positions lie half a pixel earlier than the point ones: 4999.5 falls between the
    // values 4 and 5 and is truncated to 4. The value lands in the second byte of each pixel, and
    // the others are filled with 255.
    EXPECT_EQ(Blit(wide, 40000, 1, 63, 4, 1, 5, 2), (Bytes{255, 4, 255, 255, 255, 14, 255, 255, 255, 24, 255, 255, 255, 34, 255, 255}));
    // 65536 columns cannot be addressed in 16.16 positions: refused, nothing written.
    LogCapture log;
    // 65536 shifted left by 16 is 2 to the power 32, one more than 32 bits can hold.
    Bytes huge(65536, 7);
    EXPECT_EQ(Blit(huge, 65536, 1, 63, 2, 1, 63, 1), Bytes(2, 0xCD));
    EXPECT_NE(log.Text().find("Cannot scale images of 65536 x 1 to 2 x 1 pixels"), std::string::npos);
    // The limit applies to the target side as well as to the source.
    EXPECT_EQ(Blit({1, 2}, 2, 1, 63, 65536, 1, 63, 2), Bytes(65536, 0xCD));
    // Unscaled copies of any width still run.
    EXPECT_EQ(Blit(huge, 65536, 1, 63, 65536, 1, 63, 2), huge);
}

TEST(ImageBlitterScaling, ViewsWithoutAPositiveSizeDoNothingSilently)
{
    LogCapture log;
    Bytes src(16, 1), dst(16, 0xCD);
    const int sizes[][2] = {{-2, 2}, {2, -1}, {-3, -3}};
    for (const auto& size : sizes)
    {
        ImageView negative, target;
        negative.Init(size[0], size[1], 8, 4, src.data());
        target.Init(2, 2, 8, 4, dst.data());
        for (int mode : {0, 1, 2})
        {
            // The bad view is used as source and as target, and the offset and flipped entry
            // points have to turn it away too. A negative size taken as unsigned would run far
            // past the 16 bytes.
            BlitImage(negative, target, mode);
            BlitImage(target, negative, mode);
            BlitImageAt(negative, target, 0, 0);
            BlitImageFlipped(negative, target, mode);
        }
    }
    EXPECT_EQ(dst, Bytes(16, 0xCD));
    EXPECT_EQ(log.Text(), "");
}

TEST(ImageBlitterThreads, BlitsOnFourThreadsGiveTheSingleThreadedBytes)
{
    struct Job
    {
        int32_t from, to;
        int mode;
    } jobs[4] = {{5, 1001, 0}, {7, 4, 2}, {18, 5, 0}, {3, 17, 2}};
    // Sixteen bytes per pixel are more than these source formats need, so all four jobs can read
    // the same buffer.
    const Bytes src = RandomBytes(64 * 48 * 16, 21);
    std::vector<Bytes> expected;
    for (const Job& job : jobs)
        expected.push_back(Blit(src, 64, 48, job.from, 40, 60, job.to, job.mode));
    // The vector has its full size before the threads start. Each thread assigns just its own
    // element, so they need no lock.
    std::vector<Bytes> results(4);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while threads already run. The rest is
    // captured by reference, so the threads must be joined before these locals go away.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int repeat = 0; repeat < 8; ++repeat)
                results[size_t(t)] = Blit(src, 64, 48, jobs[t].from, 40, 60, jobs[t].to, jobs[t].mode);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(results[size_t(t)], expected[size_t(t)]) << t;
}

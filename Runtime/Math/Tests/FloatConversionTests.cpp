/*
 * Pins the conversions between 32-bit floats and 16-bit halves down to the bit. The narrowing
 * direction is checked at its rounding and range limits and through its table; the widening
 * direction is checked for each of the 65536 halves.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Math/FloatConversion.h"

TEST(FloatToHalf, EdgeValues)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    // Ties round away from zero. 65520 lies midway between 65504 and 65536 and becomes infinity,
    // while 65519 still rounds down. 2^−25 is half the smallest half and becomes 0x0001; 1 + 2^−11
    // goes up to 0x3C01.
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65520.0f, 0x7C00},
        {1e10f, 0x7C00},
        {std::ldexp(1.0f, -14), 0x0400},
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -25), 0x0001},
        {std::ldexp(1.0f, -26), 0x0000},
        {-std::ldexp(1.0f, -26), 0x8000},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;

    // 0x7F800001 has its payload only in bits that narrowing drops. The forced bit 0x0100 keeps
    // the mantissa nonzero, as otherwise the result would read as infinity.
    for (uint32_t nanBits : {0x7FC00000u, 0x7F800001u, 0xFFFFFFFFu})
    {
        const uint16_t h = FloatToHalf(BitsAsFloat(nanBits));
        EXPECT_EQ(h & 0x7C00, 0x7C00);
        EXPECT_NE(h & 0x0100, 0);
        EXPECT_EQ(h & 0x8000, (nanBits >> 16) & 0x8000);
    }
}

TEST(FloatToHalf, InitializerWritesTheSameTable)
{
    FloatToHalfTable before = g_FloatToHalfTable;
    InitFloatToHalfTable();
    for (int e = 0; e < 256; ++e)
        EXPECT_EQ(before.entries[e], g_FloatToHalfTable.entries[e]);
    // 15 is the half exponent of 1.0, held one bit higher than in the result 0x3C00 = 15 << 10;
    // the 12 is likewise one less than the 13 mantissa bits a half lacks.
    EXPECT_EQ(g_FloatToHalfTable.entries[127], (15u << 11) | (12u << 16));
    EXPECT_EQ(g_FloatToHalfTable.entries[102], 1u | (23u << 16));
}

TEST(HalfToFloat, EveryHalfConvertsExactlyAndBackToItself)
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        const uint32_t exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
        const float sign = (h & 0x8000) != 0 ? -1.0f : 1.0f;
        const float f = HalfToFloat(uint16_t(h));
        if (exponent == 0x1F)
        {
            // Infinities and NaNs: the sign, all exponent bits and the payload moved up by 13.
            ASSERT_EQ(FloatAsBits(f), ((h & 0x8000u) << 16) | 0x7F800000u | (mantissa << 13)) << h;
            // The trip back is skipped here because a NaN can gain bit 0x0100 on the way.
            continue;
        }
        // Subnormals count in units of 2^−24. Normal values are (1024 + mantissa) · 2^(exponent −
        // 25), so exponent 15 with mantissa 0 gives 1024 / 1024 = 1.
        const float expected = exponent == 0 ? sign * std::ldexp(float(mantissa), -24) : sign * std::ldexp(float(1024 + mantissa), int(exponent) - 25);
        // Comparing bits tells −0 from +0, which a float comparison would not.
        ASSERT_EQ(FloatAsBits(f), FloatAsBits(expected)) << h;
        ASSERT_EQ(FloatToHalf(f), h) << "every finite half survives the trip back";
    }
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(FloatAsBits(HalfToFloat(0x7E00)), 0x7FC00000u);
    EXPECT_EQ(FloatAsBits(HalfToFloat(0x8000)), 0x80000000u);
    // A NaN going to half keeps the top of its payload and sets the quiet bit.
    EXPECT_EQ(FloatToHalf(BitsAsFloat(0x7F802000u)), 0x7D01);
    EXPECT_EQ(FloatToHalf(BitsAsFloat(0xFFC00000u)), 0xFF00);
}

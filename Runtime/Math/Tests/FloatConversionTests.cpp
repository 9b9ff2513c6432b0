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
    EXPECT_EQ(g_FloatToHalfTable.entries[127], (15u << 11) | (12u << 16));
    EXPECT_EQ(g_FloatToHalfTable.entries[102], 1u | (23u << 16));
}

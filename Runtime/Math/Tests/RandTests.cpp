/*
 * Pins the generator's exact state and output, so that seeded sequences stay reproducible, and
 * checks the ends of its ranges. The four-lane generator is compared with four scalar ones.
 */
#include <gtest/gtest.h>
#include "Runtime/Math/Rand.h"

TEST(Rand, SeedingAndFirstStep)
{
    Rand r(0);
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 1u);
    // Each state word is the previous one times 1812433253 plus 1, modulo 2^32: 0 gives 1, and 1
    // gives 1812433254.
    EXPECT_EQ(r.z, 1812433254u);
    EXPECT_EQ(r.w, 1812433254u * 1812433253u + 1u);

    // The closed forms of the seeding chain.
    const uint32_t seed = 123456789u;
    r.SetSeed(seed);
    EXPECT_EQ(r.z, seed * 88293849u + 1812433254u);
    EXPECT_EQ(r.w, seed * 1790253981u + 1900727103u);

    r.SetSeed(0);
    const uint32_t t = 0u ^ (0u << 11);
    const uint32_t w = 1812433254u * 1812433253u + 1u;
    EXPECT_EQ(r.Get(), w ^ (w >> 19) ^ t ^ (t >> 8));
    // A step shifts the state down, so x now holds the former y.
    EXPECT_EQ(r.x, 1u);
}

TEST(Rand, FloatEndsAreReachable)
{
    Rand r;
    r.x = r.y = r.z = 0;
    // One step yields w ^ (w >> 19) with t = 0: 0x7FFFF0 ^ 0xF has all 23 low bits set.
    r.w = 0x007FFFF0u;
    EXPECT_EQ(r.GetFloat(), 1.0f);
    r.x = r.y = r.z = r.w = 0;
    EXPECT_EQ(r.GetFloat(), 0.0f);
}

TEST(Rand, RangeInt)
{
    Rand r(42);
    const Rand before = r;
    // An empty range returns its bound without drawing, so the state must stay unchanged.
    EXPECT_EQ(r.RangeInt(5, 5), 5);
    EXPECT_EQ(r.x, before.x);
    EXPECT_EQ(r.w, before.w);
    for (int i = 0; i < 200; ++i)
    {
        // With reversed bounds the second is still the excluded one: 5 down to 3, never 2.
        const int down = r.RangeInt(5, 2);
        EXPECT_TRUE(down >= 3 && down <= 5) << down;
        const int span = r.RangeInt(-2, 2);
        EXPECT_TRUE(span >= -2 && span <= 1) << span;
        const float f = r.Range(-1.0f, 3.0f);
        EXPECT_TRUE(f >= -1.0f && f <= 3.0f);
    }
    // The full signed range does not overflow.
    const int wide = r.RangeInt(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
}

TEST(Random4, LanesMatchSeparatelySeededGenerators)
{
    Random4 r4;
    r4.Seed(77);
    Rand lanes[4] = {Rand(77), Rand(77 + 367), Rand(77 + 734), Rand(77 + 1101)};
    for (int step = 0; step < 5; ++step)
    {
        uint32_t values[4];
        r4.Get(values);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(values[i], lanes[i].Get());
    }
    // Both sides have made five draws by now; this sixth one must stay in step as well.
    const Vector4f f = r4.GetFloat();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f[i], lanes[i].GetFloat());
}

/*
 * Pins how gradients store, sort, evaluate and flatten their keys. Colour and alpha keys are two
 * lists with their own times and counts that share one array of slots, colour in r, g and b and
 * alpha in a, so setting one list must leave the other's part alone. BuildOptimized merges the
 * times of both lists into one table.
 */
#include <gtest/gtest.h>
#include "Runtime/Math/Gradient.h"

namespace
{
// Runs from opaque red at 0 to transparent blue at 1, so each evaluation exercises both lists.
Gradient TwoColorGradient(int mode)
{
    Gradient g;
    const GradientColorKey colors[2] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    g.SetColorKeys(colors, 2);
    g.SetAlphaKeys(alphas, 2);
    g.m_Mode = mode;
    return g;
}
}

TEST(Gradient, DefaultsAndKeyTimes)
{
    Gradient g;
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.keys[1], ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(g.ctime[1], 65535);
    EXPECT_EQ(g.keys[2], ColorRGBAf(0, 0, 0, 0));

    // Times are stored as 16-bit fractions: 0.5 · 65535 = 32767.5 rounds up to 32768. Values
    // outside [0, 1] are clamped, and NaN becomes 0.
    EXPECT_EQ(NormalizedToWord(0.5f), 32768);
    EXPECT_EQ(NormalizedToWord(-1.0f), 0);
    EXPECT_EQ(NormalizedToWord(2.0f), 65535);
    EXPECT_EQ(NormalizedToWord(__builtin_nanf("")), 0);
}

TEST(Gradient, SetKeysKeepsTheOtherListAndSorts)
{
    Gradient g;
    GradientColorKey colors[10];
    for (int i = 0; i < 10; ++i)
        colors[i] = {ColorRGBAf(i * 0.1f, 0, 0), 1.0f - i * 0.1f};
    g.SetColorKeys(colors, 10);
    EXPECT_EQ(g.m_NumColorKeys, 8);
    for (int i = 0; i < 7; ++i)
        EXPECT_LT(g.ctime[i], g.ctime[i + 1]);
    // The first eight given, reversed by the sort: key 0 is the given key 7.
    EXPECT_FLOAT_EQ(g.keys[0].r, 0.7f);
    // The alphas still come from the two default alpha keys; slots from 2 on stay 0.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g.keys[i].a, i < 2 ? 1.0f : 0.0f);

    // A single key is doubled onto both ends of the range, so its own time of 0.3 is lost.
    const GradientColorKey one = {ColorRGBAf(0.25f, 0.5f, 0.75f), 0.3f};
    g.SetColorKeys(&one, 1);
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.ctime[0], 0);
    EXPECT_EQ(g.ctime[1], 65535);
    EXPECT_EQ(g.keys[1].b, 0.75f);

    // The two keys at 0.1 keep their given order ahead of the one at 0.9, so the sort has to be
    // stable.
    const GradientAlphaKey alphas[3] = {{0.1f, 0.9f}, {0.2f, 0.1f}, {0.3f, 0.1f}};
    g.SetAlphaKeys(alphas, 3);
    EXPECT_EQ(g.keys[0].a, 0.2f);
    EXPECT_EQ(g.keys[1].a, 0.3f);
    EXPECT_EQ(g.keys[2].a, 0.1f);
    EXPECT_EQ(g.keys[1].b, 0.75f);
}

TEST(Gradient, Evaluate4BlendAndFixed)
{
    const float times[4] = {0.0f, 0.5f, 1.0f, 2.0f};
    ColorRGBA32 out[4];
    TwoColorGradient(Gradient::kModeBlend).Evaluate4ToColorRGBA(times, out);
    EXPECT_EQ(out[0], ColorRGBA32(255, 0, 0, 255));
    // Halfway, red, blue and alpha are each 127.5, which rounds up to 128.
    EXPECT_EQ(out[1], ColorRGBA32(128, 0, 128, 128));
    EXPECT_EQ(out[2], ColorRGBA32(0, 0, 255, 0));
    EXPECT_EQ(out[3], out[2]);

    TwoColorGradient(Gradient::kModeFixed).Evaluate4ToColorRGBA(times, out);
    EXPECT_EQ(out[0], ColorRGBA32(255, 0, 0, 255));
    // Between two keys, fixed mode gives the later key's colour.
    EXPECT_EQ(out[1], ColorRGBA32(0, 0, 255, 0));

    // A list of fewer than two keys leaves its channels at 1.
    Gradient g = TwoColorGradient(Gradient::kModeBlend);
    // The count is written directly because SetAlphaKeys would double a single key.
    g.m_NumAlphaKeys = 1;
    g.Evaluate4ToColorRGBA(times, out);
    EXPECT_EQ(out[2].a, 255);
}

TEST(Gradient, BuildOptimized)
{
    OptimizedGradient opt;
    TwoColorGradient(Gradient::kModeBlend).BuildOptimized(opt);
    // The lists share the times 0 and 1, which merge, and a closing 1 makes three entries. The
    // last span is therefore empty, and its inverse is infinite.
    ASSERT_EQ(opt.timeCount, 3);
    EXPECT_EQ(opt.times[0], 0.0f);
    EXPECT_EQ(opt.times[1], 1.0f);
    EXPECT_EQ(opt.times[2], 1.0f);
    EXPECT_EQ(opt.times[3], 1.0f);
    EXPECT_EQ(opt.invSpans[1], 1.0f);
    EXPECT_TRUE(std::isinf(opt.invSpans[2]));
    EXPECT_EQ(opt.colors[0], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(opt.colors[1], ColorRGBA32(0, 0, 255, 0));

    Gradient full;
    GradientColorKey colors[8];
    GradientAlphaKey alphas[8];
    for (int i = 0; i < 8; ++i)
    {
        // Alpha keys fall midway between colour keys, so no times merge. The sixteen times, about
        // 0 to 15/16, fill the table, and its last slot holds 1 instead of 15/16.
        colors[i] = {ColorRGBAf(1, 1, 1), i / 8.0f};
        alphas[i] = {1.0f, i / 8.0f + 1.0f / 16.0f};
    }
    full.SetColorKeys(colors, 8);
    full.SetAlphaKeys(alphas, 8);
    full.BuildOptimized(opt);
    ASSERT_EQ(opt.timeCount, 16);
    EXPECT_EQ(opt.times[15], 1.0f);
    for (int i = 1; i < 16; ++i)
        EXPECT_LT(opt.times[i - 1], opt.times[i]);

    // Fixed mode places each breakpoint just before its key.
    Gradient fixed = TwoColorGradient(Gradient::kModeFixed);
    fixed.BuildOptimized(opt);
    // The first key is at 0, so a breakpoint just before it is negative.
    EXPECT_LT(opt.times[0], 0.0f);
    EXPECT_EQ(opt.times[opt.timeCount - 1], 1.0f);
}

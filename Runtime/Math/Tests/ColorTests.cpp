/*
 * Pins the conversion of float colours to bytes, the parsing of colour names and hex strings, and
 * the range and clamping of the colour temperature curve.
 */
#include <gtest/gtest.h>
#include "Runtime/Math/Color.h"

TEST(Color, ConvertToColorRGBA)
{
    // Out-of-range channels are clamped, 0.5 · 255 = 127.5 rounds up to 128, and NaN becomes 0.
    const ColorRGBA32 c = ConvertToColorRGBA(ColorRGBAf(1.2f, -0.5f, 0.5f, __builtin_nanf("")));
    EXPECT_EQ(c, ColorRGBA32(255, 0, 128, 0));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255).GetUInt32(), 0xFF0000FFu);
    EXPECT_EQ(ColorRGBA32(0xFFFFFFFFu), ColorRGBA32(255, 255, 255, 255));
}

TEST(Color, ParseColorString)
{
    struct Case
    {
        const char* text;
        bool ok;
        ColorRGBA32 color;
    };
    const ColorRGBA32 white(255, 255, 255, 255);
    // Names match in any letter case but must be whole. Three or four hex digits are doubled, so
    // the 8 of "#f008" becomes 0x88 = 136, and "#ff00" reads as four short channels with alpha 0.
    // Other digit counts fail.
    const Case cases[] = {
        {"red", true, ColorRGBA32(255, 0, 0, 255)},
        {"Red", true, ColorRGBA32(255, 0, 0, 255)},
        {"RED", true, ColorRGBA32(255, 0, 0, 255)},
        {"grey", true, ColorRGBA32(128, 128, 128, 255)},
        {"gray", false, white},
        {"magenta", true, ColorRGBA32(255, 0, 255, 255)},
        {"redd", false, white},
        {"", false, white},
        {"#f00", true, ColorRGBA32(255, 0, 0, 255)},
        {"#f008", true, ColorRGBA32(255, 0, 0, 136)},
        {"#ff000080", true, ColorRGBA32(255, 0, 0, 128)},
        {"#ff00", true, ColorRGBA32(255, 255, 0, 0)},
        {"#A0b1C2", true, ColorRGBA32(0xA0, 0xB1, 0xC2, 255)},
        {"#ff000", false, white},
        {"#12345g", false, white},
        {"#123456789", false, white},
        {"#", false, white},
        {"#1", false, white},
    };
    for (const Case& c : cases)
    {
        // Starting from an unrelated colour shows that a failed parse still writes its output, as
        // opaque white.
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseColorString(core::string(c.text), &out), c.ok) << c.text;
        EXPECT_EQ(out, c.color) << c.text;
    }
}

TEST(Color, ColorTemperature)
{
    // Temperatures are clamped to 1000 to 40000, so 500 gives the same colour as 1000.
    const ColorRGBAf cold = ColorTemperatureToRGB(500.0f);
    EXPECT_EQ(cold, ColorTemperatureToRGB(1000.0f));
    EXPECT_EQ(ColorTemperatureToRGB(50000.0f), ColorTemperatureToRGB(40000.0f));
    EXPECT_EQ(cold.r, 1.0f);
    EXPECT_EQ(ColorTemperatureToRGB(40000.0f).b, 1.0f);
    // The sweep runs past both clamp limits, so the ends are covered too.
    for (float k = 0.0f; k <= 45000.0f; k += 250.0f)
    {
        const ColorRGBAf c = ColorTemperatureToRGB(k);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(c[i] >= 0.0f && c[i] <= 1.0f) << k;
    }
    // Near daylight all three channels are close to 1.
    const ColorRGBAf day = ColorTemperatureToRGB(6570.0f);
    EXPECT_GT(day.g, 0.9f);
    EXPECT_GT(day.b, 0.9f);
}

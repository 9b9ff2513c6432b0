/*
 * Turns colour text into byte colours and temperatures into float colours. Text without a leading
 * '#' is looked up by name in a constant table; otherwise its digits are checked, widened to two
 * per channel and decoded in one call. The temperature conversion is separate and evaluates ratios
 * of quadratics, one set on each side of a split.
 */
#include "Runtime/Math/Color.h"
#include <cstring>
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
struct NamedColor
{
    const char* name;
    uint8_t r, g, b;
};

// Tried in this order; only "grey" is spelt with an e.
const NamedColor kNamedColors[] = {
    {"red", 255, 0, 0}, {"cyan", 0, 255, 255}, {"blue", 0, 0, 255}, {"darkblue", 0, 0, 160},
    {"lightblue", 173, 216, 230}, {"purple", 128, 0, 128}, {"yellow", 255, 255, 0}, {"lime", 0, 255, 0},
    {"fuchsia", 255, 0, 255}, {"white", 255, 255, 255}, {"silver", 192, 192, 192}, {"grey", 128, 128, 128},
    {"black", 0, 0, 0}, {"orange", 255, 165, 0}, {"brown", 165, 42, 42}, {"maroon", 128, 0, 0},
    {"green", 0, 128, 0}, {"olive", 128, 128, 0}, {"navy", 0, 0, 128}, {"teal", 0, 128, 128},
    {"aqua", 0, 255, 255}, {"magenta", 255, 0, 255},
};

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
}

bool ParseColorString(const core::string& text, ColorRGBA32* out)
{
    *out = ColorRGBA32(0xFFFFFFFFu);
    const char* chars = text.c_str();
    const size_t length = text.size();
    if (length == 0 || chars[0] != '#')
    {
        for (const NamedColor& named : kNamedColors)
        {
            // Comparing lengths first rejects text with an embedded null, where a C-string
            // comparison would stop early and match.
            if (length == strlen(named.name) && StrICmp(chars, named.name) == 0)
            {
                *out = ColorRGBA32(named.r, named.g, named.b, 255);
                return true;
            }
        }
        return false;
    }

    if (length > 9)
        return false;
    for (size_t i = 1; i < length; ++i)
        if (!IsHexDigit(chars[i]))
            return false;

    char digits[8];
    size_t byteCount;
    if (length == 4 || length == 5)
    {
        byteCount = length - 1;
        // Each short digit is doubled, so "#F80" becomes FF8800 and byteCount is 3.
        for (size_t i = 0; i < byteCount; ++i)
            digits[2 * i] = digits[2 * i + 1] = chars[1 + i];
    }
    else if (length == 7 || length == 9)
    {
        byteCount = (length - 1) / 2;
        for (size_t i = 0; i < length - 1; ++i)
            digits[i] = chars[1 + i];
    }
    else
        return false;

    // Alpha starts at 255 and keeps it when only three bytes are decoded.
    uint8_t bytes[4] = {0, 0, 0, 255};
    if (!HexStringToBytes(digits, byteCount, bytes))
        return false;
    *out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

ColorRGBAf ColorTemperatureToRGB(float kelvin)
{
    // x is in thousands of kelvin, 1 to 40. NaN fails both comparisons and ends as 40.
    const float x = kelvin < 1000.0f ? 1.0f : FloatMin(kelvin, 40000.0f) / 1000.0f;
    float red, green, blue;
    if (x < 6.57f)
    {
        red = 1.0f;
        green = (414.271f * x - 399.809f + 111.543f * x * x) / (164.143f * x + 2779.24f + 84.7356f * x * x);
    }
    else
    {
        // This denominator crosses zero near x = 3.53, so the formula suits only the upper range.
        red = (0.216422f * x + 1.35651f + 0.000633715f * x * x) / (0.918711f * x - 3.24223f);
        green = (734.616f * x + 1370.38f + 0.689955f * x * x) / (1699.87f * x - 4625.69f);
    }
    if (x > 6.57f)
        blue = 1.0f;
    else
        blue = (348.963f - 523.53f * x + 183.62f * x * x) / (2848.82f - 214.52f * x + 78.8614f * x * x);
    // The curves can overshoot: at x = 6.57 red is about 1.004 before clamping.
    return ColorRGBAf(Clamp01(red), Clamp01(green), Clamp01(blue), 1.0f);
}

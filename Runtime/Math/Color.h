#pragma once
#include <cstdint>
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Utilities/CoreString.h"

// Float colour: r, g, b, a, nominally 0 to 1 but not limited. A plain value: any thread.
struct ColorRGBAf
{
    float r, g, b, a;

    constexpr ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
    constexpr ColorRGBAf operator+(const ColorRGBAf& o) const { return ColorRGBAf(r + o.r, g + o.g, b + o.b, a + o.a); }
    constexpr ColorRGBAf operator-(const ColorRGBAf& o) const { return ColorRGBAf(r - o.r, g - o.g, b - o.b, a - o.a); }
    constexpr ColorRGBAf operator*(float s) const { return ColorRGBAf(r * s, g * s, b * s, a * s); }
    constexpr bool operator==(const ColorRGBAf& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const ColorRGBAf& o) const { return !(*this == o); }
};

// Byte colour: r, g, b, a in memory order; as a little-endian word red is the lowest byte
// (opaque white 0xFFFFFFFF, opaque red 0xFF0000FF). A plain value: any thread.
struct ColorRGBA32
{
    uint8_t r, g, b, a;

    constexpr ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    constexpr explicit ColorRGBA32(uint32_t packed)
        : r(static_cast<uint8_t>(packed)), g(static_cast<uint8_t>(packed >> 8)), b(static_cast<uint8_t>(packed >> 16)), a(static_cast<uint8_t>(packed >> 24)) {}

    constexpr uint32_t GetUInt32() const
    {
        return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(a) << 24);
    }
    constexpr bool operator==(const ColorRGBA32& o) const { return GetUInt32() == o.GetUInt32(); }
    constexpr bool operator!=(const ColorRGBA32& o) const { return !(*this == o); }
};

// Each channel clamped to [0, 1], scaled to 255 and rounded half up; a NaN channel gives 0.
inline uint8_t NormalizedFloatToByte(float v)
{
    // The negated comparison sends NaN to 0.
    const float clamped = !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

inline ColorRGBA32 ConvertToColorRGBA(const ColorRGBAf& c)
{
    return ColorRGBA32(NormalizedFloatToByte(c.r), NormalizedFloatToByte(c.g), NormalizedFloatToByte(c.b), NormalizedFloatToByte(c.a));
}

// A colour name of the built-in table (case ignored) or "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA".
// out is opaque white before anything else; false leaves it white.
bool ParseColorString(const core::string& text, ColorRGBA32* out);
// Black-body colour of a temperature in kelvin (clamped to 1000-40000), channels in [0, 1].
ColorRGBAf ColorTemperatureToRGB(float kelvin);

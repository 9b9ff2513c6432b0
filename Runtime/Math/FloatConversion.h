#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

// Scalar helpers shared by the math types, and the float-to-half conversion. All functions are
// pure; the half table is written once and read-only afterwards, so any thread may convert.

constexpr float kPI = 3.1415927f;
constexpr float kHalfPI = 1.5707964f;
constexpr float kDeg2Rad = kPI / 180.0f;

inline float Abs(float v) { return std::fabs(v); }
inline float Sqr(float v) { return v * v; }
inline float Sqrt(float v) { return std::sqrt(v); }
inline float FloatMin(float a, float b) { return a < b ? a : b; }
inline float FloatMax(float a, float b) { return a > b ? a : b; }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

inline uint32_t FloatAsBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

inline float BitsAsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// True for infinities and NaNs: all eight exponent bits set.
inline bool IsNonFinite(float f) { return (FloatAsBits(f) & 0x7F800000u) == 0x7F800000u; }
inline bool IsFinite(float f) { return !IsNonFinite(f); }

// Float to integer, truncating, with values beyond the type's range taking its bound and NaN
// giving 0: no conversion of a float from data is undefined.
inline int32_t SaturatingFloatToInt32(float f)
{
    if (f != f)
        return 0;
    if (f >= 2147483648.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(f);
}
inline uint32_t SaturatingFloatToUInt32(float f)
{
    if (!(f > 0.0f))
        return 0;
    if (f >= 4294967296.0f)
        return UINT32_MAX;
    return uint32_t(f);
}

inline bool CompareApproximately(float a, float b, float epsilon = 0.000001f)
{
    return Abs(a - b) <= epsilon;
}

// Float-to-half table: entry e (the float's exponent byte) holds the half's doubled base pattern in
// bits 0-15 and the mantissa shift in bits 16-23. Built by the start-up initialisers
// (InitFloatToHalfTable) and read-only afterwards; it is also constant-initialised with the same
// values, so a conversion made before start-up is right too.
struct FloatToHalfTable
{
    uint32_t entries[256];
    constexpr FloatToHalfTable();
};
extern FloatToHalfTable g_FloatToHalfTable;
void InitFloatToHalfTable();

inline uint16_t FloatToHalf(float value)
{
    const uint32_t f = FloatAsBits(value);
    const uint32_t e = (f >> 23) & 0xFF;
    const uint32_t m = f & 0x7FFFFF;
    const uint32_t entry = g_FloatToHalfTable.entries[e];
    const uint32_t d = (entry & 0xFFFF) | (m >> ((entry >> 16) & 0xFF));
    uint32_t h;
    if (e == 255 && m != 0)
        h = ((d >> 1) & 0x7FFF) | 0x100;
    else
        h = ((d & 0xFFFF) + 1) >> 1;
    return static_cast<uint16_t>(h | ((f >> 16) & 0x8000));
}

// Half to float, exact for every half value: signed zeros, denormals, normals, infinities, and
// NaNs with their payload moved up by 13 bits.
inline float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000) << 16;
    const uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    if (exponent == 0x1F)
        return BitsAsFloat(sign | 0x7F800000u | (mantissa << 13));
    if (exponent != 0)
        return BitsAsFloat(sign | ((exponent + 112) << 23) | (mantissa << 13));
    if (mantissa == 0)
        return BitsAsFloat(sign);
    int shift = 0;
    while ((mantissa & 0x400) == 0)
    {
        mantissa <<= 1;
        ++shift;
    }
    return BitsAsFloat(sign | (uint32_t(113 - shift) << 23) | ((mantissa & 0x3FF) << 13));
}

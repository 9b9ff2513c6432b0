/*
 * Converts one pixel at a time between four doubles in red, green, blue, alpha order and the bytes
 * a Metal pixel format stores. CodecFor turns the format into a small Codec record, and
 * EncodePixel and DecodePixel switch on its kind, so both directions follow one table of formats.
 * A format without a codec writes nothing when encoded and reads as opaque black when decoded.
 * There is no shared state, and the caller supplies enough bytes for the format.
 */
#include "Platform/Metal/MetalLayer.h"
#include "Platform/Metal/MetalInternalDraws.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace metalsw
{
namespace
{
// Undoes the sRGB curve, which is a straight line near zero and a power above it. The stored byte
// 188, about 0.737, comes out near 0.503.
double SrgbToLinear(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// Inverse of SrgbToLinear. Linear 0.5 becomes about 0.7354, which an 8-bit channel stores as 188.
// Negative input takes the straight branch and so never reaches pow.
double LinearToSrgb(double value)
{
    return value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1.0 / 2.4) - 0.055;
}

// Unsigned normalized: clamped, rounded to nearest with halves up (the tiny bias keeps a half
// that the division left just below it a half).
uint32_t ToUnorm(double value, uint32_t maximum)
{
    const double clamped = std::min(std::max(value, 0.0), 1.0);
    // With a maximum of 255, 0.5 scales to 127.5 and gives 128, while 0.2 gives exactly 51.
    return uint32_t(std::floor(clamped * maximum + 0.5 + 1e-9));
}

double FromUnorm(uint32_t value, uint32_t maximum)
{
    return double(value) / maximum;
}

// Rebuilds the float's bits in the half layout of 1 sign, 5 exponent and 10 mantissa bits,
// rounding to nearest with ties to even. 1.0f has a rebiased exponent of 15 and a zero mantissa,
// so it becomes 0x3C00.
uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const int32_t exponent = int32_t((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFFu;
    // Infinity and NaN share the all-ones exponent. The extra 0x200 keeps a NaN from turning into
    // infinity when its mantissa is dropped.
    if (((bits >> 23) & 0xFF) == 0xFF)
        return uint16_t(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
    // 65536 and above have no finite half and become infinity of the same sign.
    if (exponent >= 31)
        return uint16_t(sign | 0x7C00u);
    // Too small for a normal half, so the value is stored as a multiple of 2^-24 without the
    // implicit leading bit.
    if (exponent <= 0)
    {
        // Below 2^-25, less than half the smallest step, the result is a signed zero.
        if (exponent < -10)
            return uint16_t(sign);
        mantissa |= 0x800000u;
        // The shift runs from 14 to 24. For 2^-24 the exponent is -9, the shift 23, and the
        // restored leading bit lands at 1.
        const uint32_t shift = uint32_t(14 - exponent);
        uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1);
        const uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u) != 0))
            ++half;
        // Rounding up to 0x400 here gives the smallest normal half, so the carry needs no special
        // case.
        return uint16_t(sign | half);
    }
    uint32_t half = (uint32_t(exponent) << 10) | (mantissa >> 13);
    // The 13 bits that do not fit decide the rounding, and 0x1000 is exactly halfway.
    const uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u) != 0))
        ++half;  // a carry into the exponent is the right rounding too
    return uint16_t(sign | half);
}


// How a pixel is stored; the encoder and the decoder both have to handle a kind added here.
enum class Kind
{
    None,
    Unorm8,   // channel count, optional swizzle, optional sRGB
    Unorm16,
    Half,
    Float,
    Packed16,
    Packed32,
    Depth32,
    Stencil8
};

struct Codec
{
    Kind kind = Kind::None;
    int channels = 0;
    // The curve applies to red, green and blue, never to alpha.
    bool srgb = false;
    bool bgra = false;
    // The single stored byte is alpha, not red.
    bool alphaOnly = false;
    // Packed formats: bits per channel (red, green, blue, alpha) and the shift of each.
    uint8_t bits[4] = {};
    // Counted from the least significant bit of the word. A channel with zero bits is absent and
    // its shift is unused.
    uint8_t shift[4] = {};
};

Codec CodecFor(MTLPixelFormat format)
{
    Codec c;
    auto unorm8 = [&](int channels, bool srgb, bool bgra = false) {
        c.kind = Kind::Unorm8, c.channels = channels, c.srgb = srgb, c.bgra = bgra;
    };
    // Takes width and shift pairs in red, green, blue, alpha order, whatever order the format's
    // name uses.
    auto packed = [&](Kind kind, uint8_t r, uint8_t rs, uint8_t g, uint8_t gs, uint8_t b, uint8_t bs, uint8_t a, uint8_t as) {
        c.kind = kind, c.channels = 4;
        c.bits[0] = r, c.shift[0] = rs, c.bits[1] = g, c.shift[1] = gs, c.bits[2] = b, c.shift[2] = bs, c.bits[3] = a, c.shift[3] = as;
    };
    switch (format)
    {
    case MTLPixelFormatA8Unorm: unorm8(1, false), c.alphaOnly = true; break;
    case MTLPixelFormatR8Unorm: unorm8(1, false); break;
    case MTLPixelFormatR8Unorm_sRGB: unorm8(1, true); break;
    case MTLPixelFormatRG8Unorm: unorm8(2, false); break;
    case MTLPixelFormatRG8Unorm_sRGB: unorm8(2, true); break;
    case MTLPixelFormatRGBA8Unorm: unorm8(4, false); break;
    case MTLPixelFormatRGBA8Unorm_sRGB: unorm8(4, true); break;
    case MTLPixelFormatBGRA8Unorm: unorm8(4, false, true); break;
    case MTLPixelFormatBGRA8Unorm_sRGB: unorm8(4, true, true); break;
    case MTLPixelFormatR16Unorm: c.kind = Kind::Unorm16, c.channels = 1; break;
    case MTLPixelFormatRG16Unorm: c.kind = Kind::Unorm16, c.channels = 2; break;
    case MTLPixelFormatRGBA16Unorm: c.kind = Kind::Unorm16, c.channels = 4; break;
    case MTLPixelFormatR16Float: c.kind = Kind::Half, c.channels = 1; break;
    case MTLPixelFormatRG16Float: c.kind = Kind::Half, c.channels = 2; break;
    case MTLPixelFormatRGBA16Float: c.kind = Kind::Half, c.channels = 4; break;
    case MTLPixelFormatR32Float: c.kind = Kind::Float, c.channels = 1; break;
    case MTLPixelFormatRG32Float: c.kind = Kind::Float, c.channels = 2; break;
    case MTLPixelFormatRGBA32Float: c.kind = Kind::Float, c.channels = 4; break;
    // Packed formats name their channels from the least significant bit up.
    case MTLPixelFormatB5G6R5Unorm: packed(Kind::Packed16, 5, 11, 6, 5, 5, 0, 0, 0); break;
    case MTLPixelFormatABGR4Unorm: packed(Kind::Packed16, 4, 12, 4, 8, 4, 4, 4, 0); break;
    case MTLPixelFormatA1BGR5Unorm: packed(Kind::Packed16, 5, 11, 5, 6, 5, 1, 1, 0); break;
    case MTLPixelFormatRGB10A2Unorm: packed(Kind::Packed32, 10, 0, 10, 10, 10, 20, 2, 30); break;
    case MTLPixelFormatBGR10A2Unorm: packed(Kind::Packed32, 10, 20, 10, 10, 10, 0, 2, 30); break;
    // Both formats handle just the four depth bytes. In the combined format the stencil byte is
    // left alone, and the caller steps by the full pixel size.
    case MTLPixelFormatDepth32Float:
    case MTLPixelFormatDepth32Float_Stencil8: c.kind = Kind::Depth32, c.channels = 1; break;
    case MTLPixelFormatStencil8: c.kind = Kind::Stencil8, c.channels = 1; break;
    default: break;
    }
    return c;
}
}  // namespace

// Expands a half exactly, since a float can hold any half value. For 0x3C00 the exponent is 15 and
// the mantissa 0, giving 0x400 times 2^-10, which is 1.
float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    const uint32_t mantissa = half & 0x3FFu;
    float value;
    // A zero exponent means no implicit leading bit; zero itself also passes through here.
    if (exponent == 0)
        value = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        value = mantissa != 0 ? NAN : INFINITY;
    else
        value = std::ldexp(float(mantissa | 0x400u), int(exponent) - 25);
    uint32_t bits;
    memcpy(&bits, &value, 4);
    // The branches build a magnitude, so the sign goes in as a bit. This keeps negative zero and
    // negative infinity.
    bits |= sign;
    memcpy(&value, &bits, 4);
    return value;
}

// Decoding uses the same codec table, so a true answer holds for DecodePixel as well.
bool CanEncodePixelFormat(MTLPixelFormat format)
{
    return CodecFor(format).kind != Kind::None;
}

// Quantizes the four channels into the format's bytes at dst. With fromLinear set, an sRGB format
// gets its curve applied first; other formats ignore the flag.
void EncodePixel(MTLPixelFormat format, const double rgba[4], uint8_t* dst, bool fromLinear)
{
    const Codec c = CodecFor(format);
    double v[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    if (c.srgb && fromLinear)
        for (int i = 0; i < 3; ++i)
            v[i] = LinearToSrgb(std::min(std::max(v[i], 0.0), 1.0));
    switch (c.kind)
    {
    case Kind::Unorm8:
        // For the BGRA orders byte i takes channel 2 - i, so byte 0 is blue, while alpha stays at
        // byte 3.
        if (c.alphaOnly)
            dst[0] = uint8_t(ToUnorm(v[3], 255));
        else
            for (int i = 0; i < c.channels; ++i)
                dst[i] = uint8_t(ToUnorm(v[c.bgra && i < 3 ? 2 - i : i], 255));
        break;
    case Kind::Unorm16:
        for (int i = 0; i < c.channels; ++i)
        {
            const uint16_t word = uint16_t(ToUnorm(v[i], 65535));
            // Copied bytewise because dst need not be aligned for the word.
            memcpy(dst + 2 * i, &word, 2);
        }
        break;
    case Kind::Half:
        for (int i = 0; i < c.channels; ++i)
        {
            const uint16_t word = FloatToHalf(float(v[i]));
            memcpy(dst + 2 * i, &word, 2);
        }
        break;
    case Kind::Float:
    case Kind::Depth32:
        for (int i = 0; i < c.channels; ++i)
        {
            const float value = float(v[i]);
            memcpy(dst + 4 * i, &value, 4);
        }
        break;
    case Kind::Packed16:
    case Kind::Packed32:
    {
        // Fields are ORed into one word. Full red in B5G6R5 is 31 << 11, or 0xF800.
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
            if (c.bits[i] != 0)
                word |= ToUnorm(v[i], (1u << c.bits[i]) - 1) << c.shift[i];
        if (c.kind == Kind::Packed16)
        {
            const uint16_t half = uint16_t(word);
            memcpy(dst, &half, 2);
        }
        else
            memcpy(dst, &word, 4);
        break;
    }
    case Kind::Stencil8:
        // Stencil is a plain integer from 0 to 255, not a fraction, and a fractional part is cut
        // off.
        dst[0] = uint8_t(std::min(std::max(v[0], 0.0), 255.0));
        break;
    case Kind::None:
        break;
    }
}

// Reads one pixel back into four doubles. With linear set, an sRGB format's colour has its curve
// undone after the channels are unpacked.
void DecodePixel(MTLPixelFormat format, const uint8_t* src, double rgba[4], bool linear)
{
    const Codec c = CodecFor(format);
    // Channels the format lacks keep these defaults, so an R8 pixel reads as (r, 0, 0, 1).
    rgba[0] = rgba[1] = rgba[2] = 0.0;
    rgba[3] = 1.0;
    switch (c.kind)
    {
    case Kind::Unorm8:
        if (c.alphaOnly)
            rgba[3] = FromUnorm(src[0], 255);
        else
            for (int i = 0; i < c.channels; ++i)
                rgba[c.bgra && i < 3 ? 2 - i : i] = FromUnorm(src[i], 255);
        break;
    case Kind::Unorm16:
        for (int i = 0; i < c.channels; ++i)
        {
            uint16_t word;
            memcpy(&word, src + 2 * i, 2);
            rgba[i] = FromUnorm(word, 65535);
        }
        break;
    case Kind::Half:
        for (int i = 0; i < c.channels; ++i)
        {
            uint16_t word;
            memcpy(&word, src + 2 * i, 2);
            rgba[i] = HalfToFloat(word);
        }
        break;
    case Kind::Float:
    case Kind::Depth32:
        for (int i = 0; i < c.channels; ++i)
        {
            float value;
            memcpy(&value, src + 4 * i, 4);
            rgba[i] = value;
        }
        break;
    case Kind::Packed16:
    case Kind::Packed32:
    {
        uint32_t word = 0;
        if (c.kind == Kind::Packed16)
        {
            uint16_t half;
            memcpy(&half, src, 2);
            word = half;
        }
        else
            memcpy(&word, src, 4);
        // Each mask doubles as the divisor: a 5-bit field is masked with 31 and divided by 31.
        for (int i = 0; i < 4; ++i)
            if (c.bits[i] != 0)
                rgba[i] = FromUnorm((word >> c.shift[i]) & ((1u << c.bits[i]) - 1), (1u << c.bits[i]) - 1);
        break;
    }
    case Kind::Stencil8:
        rgba[0] = src[0];
        break;
    case Kind::None:
        break;
    }
    if (c.srgb && linear)
        for (int i = 0; i < 3; ++i)
            rgba[i] = SrgbToLinear(rgba[i]);
}
}  // namespace metalsw

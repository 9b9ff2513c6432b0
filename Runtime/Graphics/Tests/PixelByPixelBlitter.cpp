/*
 * Converts pixels between texture formats one at a time, by way of a common intermediate. An
 * integer source is unpacked to four bytes and a floating-point source to four floats, and the
 * value changes between the two only when source and destination differ in kind.
 * ConvertPixelsOneByOne walks both buffers and ConvertPixel picks the path for each pixel. No
 * state is kept between pixels.
 */
#include "Runtime/Graphics/Tests/PixelByPixelBlitter.h"
#include <cstring>
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/FloatConversion.h"

namespace
{
// Four 8-bit channels in A, R, G, B order: the intermediate of every integer conversion.
struct Argb8
{
    uint8_t c[4];
};

// Four floats in R, G, B, A order: the intermediate of every floating-point conversion.
struct Rgbaf
{
    float c[4];
};

enum FormatKind
{
    kKindNone,
    kKindInteger,
    kKindFloat,
};

// Decides which intermediate a format uses. ConvertPixel does not test for kKindNone, so both of
// its formats must be among those listed here.
FormatKind KindOf(int32_t format)
{
    switch (format)
    {
        case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 13: case 14: case 62: case 63: case 1000: case 1002:
            return kKindInteger;
        case 6: case 15: case 16: case 17: case 18: case 19: case 20: case 22: case 23:
            return kKindFloat;
        default:
            return kKindNone;
    }
}

// Builds the word with the lowest byte first whatever the host's byte order, so the descriptor
// masks and shifts apply to it directly.
uint32_t ReadWord(const uint8_t* p, uint32_t bytes)
{
    uint32_t word = 0;
    for (uint32_t i = 0; i < bytes && i < 4; ++i)
        word |= uint32_t(p[i]) << (8 * i);
    return word;
}

void WriteWord(uint8_t* p, uint32_t bytes, uint32_t word)
{
    for (uint32_t i = 0; i < bytes && i < 4; ++i)
        p[i] = uint8_t(word >> (8 * i));
}

// A field of n < 8 bits widened to 8 by repeating its bits (4 bits v: 17v; 1 bit: 0 or 255).
uint8_t WidenField(uint32_t value, uint32_t bits)
{
    // Wider fields keep their top 8 bits. A width of 0 must be handled by the caller, since the
    // loop below would never end.
    if (bits >= 8)
        return uint8_t(value >> (bits - 8));
    uint32_t out = 0, filled = 0;
    while (filled < 8)
    {
        // For the 5-bit value 19, two rounds give 19 * 32 + 19 = 627 with 10 bits filled, and
        // dropping the lowest 2 leaves 156.
        out = (out << bits) | value;
        filled += bits;
    }
    return uint8_t(out >> (filled - 8));
}

Argb8 DecodeInteger(const uint8_t* p, const PixelFormatDescriptor& d)
{
    const uint32_t word = ReadWord(p, d.bytesPerPixel);
    const bool hasColor = d.red.bits != 0 || d.green.bits != 0 || d.blue.bits != 0;
    const PixelChannelLayout* channels[4] = {&d.alpha, &d.red, &d.green, &d.blue};
    Argb8 out;
    for (int i = 0; i < 4; ++i)
    {
        const PixelChannelLayout& ch = *channels[i];
        // A missing alpha reads as opaque. A missing colour reads as 255 if the format has some
        // other colour channel, but as 0 in an alpha-only format.
        if (ch.bits == 0)
            out.c[i] = (i == 0 || hasColor) ? 255 : 0;
        else
            out.c[i] = WidenField((word & ch.mask) >> ch.shift, ch.bits);
    }
    return out;
}

void EncodeInteger(uint8_t* p, const PixelFormatDescriptor& d, const Argb8& v)
{
    const PixelChannelLayout* channels[4] = {&d.alpha, &d.red, &d.green, &d.blue};
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
    {
        const PixelChannelLayout& ch = *channels[i];
        // Narrowing truncates rather than rounds, so a widened field returns to its old value: 156
        // >> 3 is 19 again. The shift needs a width of at most 8.
        if (ch.bits != 0 && ch.bits <= 8)
            word |= (uint32_t(v.c[i]) >> (8 - ch.bits)) << ch.shift;
    }
    WriteWord(p, d.bytesPerPixel, word);
}

float ReadElement(const uint8_t* p, const PixelFormatDescriptor& d, const PixelChannelLayout& ch)
{
    // Unlike in DecodeInteger, a missing colour is 1 here even when the format has no colour at
    // all.
    if (ch.bits == 0)
        return 1.0f;
    if (d.isHalf)
    {
        // For floating-point formats ch.shift counts elements, not bits: a shift of 1 reads bytes
        // 2 and 3 of a half pixel. Copying with memcpy puts no alignment demand on p.
        uint16_t h;
        std::memcpy(&h, p + 2 * ch.shift, 2);
        return HalfToFloat(h);
    }
    float f;
    std::memcpy(&f, p + 4 * ch.shift, 4);
    return f;
}

void WriteElement(uint8_t* p, const PixelFormatDescriptor& d, const PixelChannelLayout& ch, float value)
{
    if (ch.bits == 0)
        return;
    if (d.isHalf)
    {
        const uint16_t h = FloatToHalf(value);
        std::memcpy(p + 2 * ch.shift, &h, 2);
        return;
    }
    std::memcpy(p + 4 * ch.shift, &value, 4);
}

Rgbaf DecodeFloat(const uint8_t* p, int32_t format)
{
    // The three colours share one exponent in a packed word, so they cannot be read as separate
    // elements.
    if (format == kTexFormatRGB9e5Float)
    {
        uint32_t word;
        std::memcpy(&word, p, 4);
        const ColorRGBAf c = UnpackRGB9E5(word);
        return Rgbaf{{c.r, c.g, c.b, c.a}};
    }
    const PixelFormatDescriptor& d = GetPixelFormatDescriptor(format);
    return Rgbaf{{ReadElement(p, d, d.red), ReadElement(p, d, d.green), ReadElement(p, d, d.blue), ReadElement(p, d, d.alpha)}};
}

void EncodeFloat(uint8_t* p, int32_t format, const Rgbaf& v)
{
    if (format == kTexFormatRGB9e5Float)
    {
        // Alpha is dropped, as the packed word has no room for it.
        const uint32_t word = PackRGB9E5(v.c[0], v.c[1], v.c[2]);
        std::memcpy(p, &word, 4);
        return;
    }
    const PixelFormatDescriptor& d = GetPixelFormatDescriptor(format);
    WriteElement(p, d, d.red, v.c[0]);
    WriteElement(p, d, d.green, v.c[1]);
    WriteElement(p, d, d.blue, v.c[2]);
    WriteElement(p, d, d.alpha, v.c[3]);
}

// ARGB32 bytes to floats: b x (the float nearest 1/255), so 255 gives exactly 1.
Rgbaf ArgbToFloat(const Argb8& v)
{
    const float k = BitsAsFloat(0x3B808081u);
    return Rgbaf{{float(v.c[1]) * k, float(v.c[2]) * k, float(v.c[3]) * k, float(v.c[0]) * k}};
}

uint8_t FloatToByte(float x)
{
    // Written as a negated test so that NaN, which fails every comparison, becomes 0 along with
    // the negative values.
    if (!(x >= 0.0f))
        return 0;
    const float clamped = x < 1.0f ? x : 1.0f;
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5, stored as 128.
    return uint8_t(clamped * 255.0f + 0.5f);
}

Argb8 FloatToArgb(const Rgbaf& v)
{
    return Argb8{{FloatToByte(v.c[3]), FloatToByte(v.c[0]), FloatToByte(v.c[1]), FloatToByte(v.c[2])}};
}

void ConvertPixel(const uint8_t* src, int32_t srcFormat, uint8_t* dst, int32_t dstFormat)
{
    const FormatKind srcKind = KindOf(srcFormat), dstKind = KindOf(dstFormat);
    if (srcKind == kKindInteger)
    {
        const Argb8 v = DecodeInteger(src, GetPixelFormatDescriptor(srcFormat));
        if (dstKind == kKindInteger)
            EncodeInteger(dst, GetPixelFormatDescriptor(dstFormat), v);
        else
            EncodeFloat(dst, dstFormat, ArgbToFloat(v));
        return;
    }
    // Float to float skips the byte stage, so values outside 0 to 1 are not clamped by
    // FloatToByte.
    const Rgbaf v = DecodeFloat(src, srcFormat);
    if (dstKind == kKindFloat)
        EncodeFloat(dst, dstFormat, v);
    else
        EncodeInteger(dst, GetPixelFormatDescriptor(dstFormat), FloatToArgb(v));
}
}

void ConvertPixelsOneByOne(const uint8_t* src, int32_t srcFormat, uint8_t* dst, int32_t dstFormat, int count)
{
    const int srcBytes = GetTextureFormatBytesPerPixel(srcFormat), dstBytes = GetTextureFormatBytesPerPixel(dstFormat);
    // Each pixel is decoded completely before its result is written. A count of 0 or less writes
    // nothing.
    for (int i = 0; i < count; ++i)
        ConvertPixel(src + i * srcBytes, srcFormat, dst + i * dstBytes, dstFormat);
}

#include "Runtime/Graphics/ImageBlitter.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Utilities/TextFormatting.h"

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
    if (bits >= 8)
        return uint8_t(value >> (bits - 8));
    uint32_t out = 0, filled = 0;
    while (filled < 8)
    {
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
        if (ch.bits != 0 && ch.bits <= 8)
            word |= (uint32_t(v.c[i]) >> (8 - ch.bits)) << ch.shift;
    }
    WriteWord(p, d.bytesPerPixel, word);
}

float ReadElement(const uint8_t* p, const PixelFormatDescriptor& d, const PixelChannelLayout& ch)
{
    if (ch.bits == 0)
        return 1.0f;
    if (d.isHalf)
    {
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
    if (!(x >= 0.0f))
        return 0;
    const float clamped = x < 1.0f ? x : 1.0f;
    return uint8_t(clamped * 255.0f + 0.5f);
}

Argb8 FloatToArgb(const Rgbaf& v)
{
    return Argb8{{FloatToByte(v.c[3]), FloatToByte(v.c[0]), FloatToByte(v.c[1]), FloatToByte(v.c[2])}};
}

// One pixel through the route of its two formats' kinds.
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
    const Rgbaf v = DecodeFloat(src, srcFormat);
    if (dstKind == kKindFloat)
        EncodeFloat(dst, dstFormat, v);
    else
        EncodeInteger(dst, GetPixelFormatDescriptor(dstFormat), FloatToArgb(v));
}

bool CanConvert(int32_t srcFormat, int32_t dstFormat)
{
    if (srcFormat == dstFormat)
        return true;
    if (KindOf(srcFormat) != kKindNone && KindOf(dstFormat) != kKindNone)
        return true;
    ErrorString(Format("Remapping between formats %d -> %d is not supported", int(srcFormat), int(dstFormat)).c_str());
    return false;
}

bool IsEmpty(const ImageView& view)
{
    return view.GetData() == nullptr || view.GetWidth() <= 0 || view.GetHeight() <= 0;
}

// Formats whose every byte is one 8-bit channel: bilinear filtering byte by byte equals filtering
// the decoded channels.
bool IsBytewiseFormat(int32_t format)
{
    switch (format)
    {
        case 1: case 3: case 4: case 5: case 8: case 14: case 62: case 63: case 1000: return true;
        default: return false;
    }
}

// Sample positions of one axis in 16.16 fixed point, formed in 64 bits.
struct AxisSteps
{
    uint64_t start;
    uint64_t step;
};

AxisSteps PointSteps(int s, int d)
{
    const uint64_t step = uint64_t(s) * 65536u / uint64_t(d);
    return AxisSteps{step / 2, step};
}

AxisSteps BilinearSteps(int s, int d)
{
    if (d < s)
    {
        const uint64_t step = uint64_t(s) * 65536u / uint64_t(d);
        return AxisSteps{step / 2 - 32768u, step};
    }
    return AxisSteps{0, uint64_t(s - 1) * 65536u / uint64_t(d > 1 ? d - 1 : 1)};
}

int ClampIndex(uint64_t position, int size)
{
    const uint64_t index = position >> 16;
    return index >= uint64_t(size) ? size - 1 : int(index);
}

void CopyRows(const ImageView& src, const ImageView& dst)
{
    const int width = src.GetWidth() < dst.GetWidth() ? src.GetWidth() : dst.GetWidth();
    const int height = src.GetHeight() < dst.GetHeight() ? src.GetHeight() : dst.GetHeight();
    const size_t rowBytes = size_t(width) * size_t(GetTextureFormatBytesPerPixel(src.GetFormat()));
    for (int y = 0; y < height; ++y)
        std::memmove(dst.GetRow(y), src.GetRow(y), rowBytes);
}

void ConvertRows(const ImageView& src, const ImageView& dst)
{
    const int width = src.GetWidth() < dst.GetWidth() ? src.GetWidth() : dst.GetWidth();
    const int height = src.GetHeight() < dst.GetHeight() ? src.GetHeight() : dst.GetHeight();
    const int srcBpp = GetTextureFormatBytesPerPixel(src.GetFormat());
    const int dstBpp = GetTextureFormatBytesPerPixel(dst.GetFormat());
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* in = src.GetRow(y);
        uint8_t* out = dst.GetRow(y);
        for (int x = 0; x < width; ++x)
            ConvertPixel(in + intptr_t(x) * srcBpp, src.GetFormat(), out + intptr_t(x) * dstBpp, dst.GetFormat());
    }
}

void PointSample(const ImageView& src, const ImageView& dst)
{
    const AxisSteps xs = PointSteps(src.GetWidth(), dst.GetWidth());
    const AxisSteps ys = PointSteps(src.GetHeight(), dst.GetHeight());
    const int srcBpp = GetTextureFormatBytesPerPixel(src.GetFormat());
    const int dstBpp = GetTextureFormatBytesPerPixel(dst.GetFormat());
    const bool same = src.GetFormat() == dst.GetFormat();
    for (int y = 0; y < dst.GetHeight(); ++y)
    {
        const uint8_t* in = src.GetRow(ClampIndex(ys.start + uint64_t(y) * ys.step, src.GetHeight()));
        uint8_t* out = dst.GetRow(y);
        for (int x = 0; x < dst.GetWidth(); ++x)
        {
            const uint8_t* sample = in + intptr_t(ClampIndex(xs.start + uint64_t(x) * xs.step, src.GetWidth())) * srcBpp;
            if (same)
                std::memcpy(out + intptr_t(x) * dstBpp, sample, size_t(dstBpp));
            else
                ConvertPixel(sample, src.GetFormat(), out + intptr_t(x) * dstBpp, dst.GetFormat());
        }
    }
}

// The four neighbours and fractions of one bilinear sample.
struct BilinearTap
{
    int x0, x1;
    uint32_t fx;
};

BilinearTap TapAt(uint64_t position, int size)
{
    const int x0 = ClampIndex(position, size);
    return BilinearTap{x0, x0 + 1 < size ? x0 + 1 : x0, uint32_t(position & 0xFFFF)};
}

uint8_t Filter8(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fx, uint32_t fy)
{
    const uint64_t ix = 65536u - fx, iy = 65536u - fy;
    const uint64_t sum = a * ix * iy + b * fx * iy + c * ix * fy + d * uint64_t(fx) * fy;
    return uint8_t((sum + (uint64_t(1) << 31)) >> 32);
}

// 2 x 2 means of a same-format 8-bit image halved exactly on both axes: the bilinear samples then
// sit halfway between pixel pairs.
template<int kBytes>
void HalveRows(const ImageView& src, const ImageView& dst)
{
    const int width = dst.GetWidth();
    for (int y = 0; y < dst.GetHeight(); ++y)
    {
        const uint8_t* r0 = src.GetRow(2 * y);
        const uint8_t* r1 = src.GetRow(2 * y + 1);
        uint8_t* out = dst.GetRow(y);
        for (int x = 0; x < width; ++x, r0 += 2 * kBytes, r1 += 2 * kBytes, out += kBytes)
            for (int c = 0; c < kBytes; ++c)
                out[c] = uint8_t((r0[c] + r0[c + kBytes] + r1[c] + r1[c + kBytes] + 2) >> 2);
    }
}

void HalveBytewise(const ImageView& src, const ImageView& dst, int bpp)
{
    switch (bpp)
    {
        case 1: HalveRows<1>(src, dst); break;
        case 2: HalveRows<2>(src, dst); break;
        case 3: HalveRows<3>(src, dst); break;
        default: HalveRows<4>(src, dst); break;
    }
}

void BilinearSample(const ImageView& src, const ImageView& dst)
{
    const int32_t srcFormat = src.GetFormat(), dstFormat = dst.GetFormat();
    const int srcBpp = GetTextureFormatBytesPerPixel(srcFormat);
    const int dstBpp = GetTextureFormatBytesPerPixel(dstFormat);
    if (srcFormat == dstFormat && IsBytewiseFormat(srcFormat) && src.GetWidth() == 2 * dst.GetWidth() &&
        src.GetHeight() == 2 * dst.GetHeight())
    {
        HalveBytewise(src, dst, srcBpp);
        return;
    }
    const AxisSteps xs = BilinearSteps(src.GetWidth(), dst.GetWidth());
    const AxisSteps ys = BilinearSteps(src.GetHeight(), dst.GetHeight());
    const bool floatSource = KindOf(srcFormat) == kKindFloat;
    const PixelFormatDescriptor& srcDesc = GetPixelFormatDescriptor(srcFormat);
    const PixelFormatDescriptor& dstDesc = GetPixelFormatDescriptor(dstFormat);
    const bool floatDestination = KindOf(dstFormat) == kKindFloat;
    for (int y = 0; y < dst.GetHeight(); ++y)
    {
        const BilinearTap ty = TapAt(ys.start + uint64_t(y) * ys.step, src.GetHeight());
        const uint8_t* row0 = src.GetRow(ty.x0);
        const uint8_t* row1 = src.GetRow(ty.x1);
        uint8_t* out = dst.GetRow(y);
        for (int x = 0; x < dst.GetWidth(); ++x)
        {
            const BilinearTap tx = TapAt(xs.start + uint64_t(x) * xs.step, src.GetWidth());
            const uint8_t* p[4] = {row0 + intptr_t(tx.x0) * srcBpp, row0 + intptr_t(tx.x1) * srcBpp, row1 + intptr_t(tx.x0) * srcBpp,
                                   row1 + intptr_t(tx.x1) * srcBpp};
            uint8_t* target = out + intptr_t(x) * dstBpp;
            if (floatSource)
            {
                const float wx = float(tx.fx) * (1.0f / 65536.0f), wy = float(ty.fx) * (1.0f / 65536.0f);
                Rgbaf v[4];
                for (int i = 0; i < 4; ++i)
                    v[i] = DecodeFloat(p[i], srcFormat);
                Rgbaf result;
                for (int c = 0; c < 4; ++c)
                {
                    const float top = v[0].c[c] + (v[1].c[c] - v[0].c[c]) * wx;
                    const float bottom = v[2].c[c] + (v[3].c[c] - v[2].c[c]) * wx;
                    result.c[c] = top + (bottom - top) * wy;
                }
                if (floatDestination)
                    EncodeFloat(target, dstFormat, result);
                else
                    EncodeInteger(target, dstDesc, FloatToArgb(result));
                continue;
            }
            Argb8 v[4];
            for (int i = 0; i < 4; ++i)
                v[i] = DecodeInteger(p[i], srcDesc);
            Argb8 result;
            for (int c = 0; c < 4; ++c)
                result.c[c] = Filter8(v[0].c[c], v[1].c[c], v[2].c[c], v[3].c[c], tx.fx, ty.fx);
            if (floatDestination)
                EncodeFloat(target, dstFormat, ArgbToFloat(result));
            else
                EncodeInteger(target, dstDesc, result);
        }
    }
}

ImageView FlippedView(const ImageView& view)
{
    ImageView flipped;
    if (view.GetData() == nullptr)
        return flipped;
    flipped.Init(view.GetWidth(), view.GetHeight(), -view.GetPitch(), view.GetFormat(), view.GetRow(view.GetHeight() - 1));
    return flipped;
}
}

void BlitImage(const ImageView& src, const ImageView& dst, int mode)
{
    if (IsEmpty(src) || IsEmpty(dst))
        return;
    const bool scaling = (src.GetWidth() != dst.GetWidth() || src.GetHeight() != dst.GetHeight()) && (mode == 1 || mode == 2);
    if (!CanConvert(src.GetFormat(), dst.GetFormat()))
        return;
    if (!scaling)
    {
        if (src.GetFormat() == dst.GetFormat())
            CopyRows(src, dst);
        else
            ConvertRows(src, dst);
        return;
    }
    // Positions are 16.16 fixed point: a side of 65536 or more cannot be addressed.
    if (src.GetWidth() >= 65536 || src.GetHeight() >= 65536 || dst.GetWidth() >= 65536 || dst.GetHeight() >= 65536)
    {
        ErrorString(Format("Cannot scale images of %d x %d to %d x %d pixels", src.GetWidth(), src.GetHeight(), dst.GetWidth(),
                           dst.GetHeight())
                        .c_str());
        return;
    }
    if (mode == 1)
        PointSample(src, dst);
    else
        BilinearSample(src, dst);
}

void BlitImageAt(const ImageView& src, const ImageView& dst, int x, int y)
{
    if (IsEmpty(src) || IsEmpty(dst))
        return;
    const int64_t sx = x < 0 ? -int64_t(x) : 0, sy = y < 0 ? -int64_t(y) : 0;
    const int64_t dx = x > 0 ? x : 0, dy = y > 0 ? y : 0;
    const int64_t width = std::min<int64_t>(src.GetWidth() - sx, dst.GetWidth() - dx);
    const int64_t height = std::min<int64_t>(src.GetHeight() - sy, dst.GetHeight() - dy);
    if (width <= 0 || height <= 0)
        return;
    BlitImage(src.GetSubView(int(sx), int(sy), int(width), int(height)), dst.GetSubView(int(dx), int(dy), int(width), int(height)), 0);
}

void BlitImageFlipped(const ImageView& src, const ImageView& dst, int mode)
{
    BlitImage(FlippedView(src), dst, mode);
}

void BlitImageAtFlipped(const ImageView& src, const ImageView& dst, int x, int y)
{
    BlitImageAt(FlippedView(src), dst, x, y);
}

void ClearImage(const ImageView& view, const ColorRGBA32& color, uint32_t channelMask)
{
    if (IsEmpty(view))
        return;
    const PixelFormatDescriptor& d = GetPixelFormatDescriptor(view.GetFormat());
    if (d.isFloat || d.isHalf || view.GetFormat() == kTexFormatRGB9e5Float)
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    if (KindOf(view.GetFormat()) != kKindInteger)
        return;
    uint32_t keep = 0xFFFFFFFFu;
    if ((channelMask & 1u) != 0)
        keep &= ~(d.red.mask | d.green.mask | d.blue.mask | d.luminance.mask);
    if ((channelMask & 2u) != 0)
        keep &= ~d.alpha.mask;
    uint8_t encoded[4] = {};
    EncodeInteger(encoded, d, Argb8{{color.a, color.r, color.g, color.b}});
    const uint32_t value = ReadWord(encoded, d.bytesPerPixel) & ~keep;
    for (int y = 0; y < view.GetHeight(); ++y)
    {
        uint8_t* row = view.GetRow(y);
        for (int x = 0; x < view.GetWidth(); ++x)
        {
            uint8_t* p = row + intptr_t(x) * d.bytesPerPixel;
            WriteWord(p, d.bytesPerPixel, (ReadWord(p, d.bytesPerPixel) & keep) | value);
        }
    }
}

void FlipImageInPlace(const ImageView& view)
{
    if (IsEmpty(view) || view.GetHeight() < 2)
        return;
    const size_t rowBytes = size_t(view.GetWidth()) * size_t(GetTextureFormatBytesPerPixel(view.GetFormat()));
    uint8_t buffer[256];
    for (int top = 0, bottom = view.GetHeight() - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = view.GetRow(top);
        uint8_t* b = view.GetRow(bottom);
        for (size_t done = 0; done < rowBytes; done += sizeof(buffer))
        {
            const size_t n = rowBytes - done < sizeof(buffer) ? rowBytes - done : sizeof(buffer);
            std::memcpy(buffer, a + done, n);
            std::memcpy(a + done, b + done, n);
            std::memcpy(b + done, buffer, n);
        }
    }
}

#include "Runtime/Graphics/ScalingKernels.h"
#include <emmintrin.h>
#include <cstring>
#include "Runtime/Graphics/BlitPixelAccess.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/FloatConversion.h"

namespace
{
using namespace blit;

// ---- Point sampling ----

template<int Bytes>
void PointSampleRow(const BlitSpan& span)
{
    uint8_t* dst = span.dst;
    uint32_t x = span.xStart;
    for (uint64_t i = 0; i < span.count; ++i, dst += Bytes, x += span.xStep)
        std::memcpy(dst, span.src0 + size_t(x >> 16) * Bytes, Bytes);
}

// ---- Integer bilinear ----

// Both halves of a word blended: (a x (2^p - f) + b x f) >> p, masked back to the lanes.
template<int P>
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t f, uint32_t mask)
{
    return ((a * ((1u << P) - f) + b * f) >> P) & mask;
}

// The byte-wise mean rounded down, as Blend<8> with a fraction of one half gives it.
inline __m128i FloorMean8(__m128i a, __m128i b)
{
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

// Halving (each output pixel the 2 x 2 block under it, both fractions one half), the step every
// mip level takes: four pixels at a time, bit for bit what the general loop below computes.
uint64_t HalveRow8x4(const BlitSpan& span)
{
    const uint8_t* r0 = span.src0 + size_t(span.xStart >> 16) * 4;
    const uint8_t* r1 = span.src1 + size_t(span.xStart >> 16) * 4;
    uint8_t* dst = span.dst;
    uint64_t i = 0;
    for (; i + 4 <= span.count; i += 4, r0 += 32, r1 += 32, dst += 16)
    {
        const __m128 a0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0)));
        const __m128 a1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 16)));
        const __m128 c0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1)));
        const __m128 c1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 16)));
        const __m128i top = FloorMean8(_mm_castps_si128(_mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0))),
                                       _mm_castps_si128(_mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1))));
        const __m128i bottom = FloorMean8(_mm_castps_si128(_mm_shuffle_ps(c0, c1, _MM_SHUFFLE(2, 0, 2, 0))),
                                          _mm_castps_si128(_mm_shuffle_ps(c0, c1, _MM_SHUFFLE(3, 1, 3, 1))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), FloorMean8(top, bottom));
    }
    return i;
}

// Four 8-bit channels: bytes 0 and 2, and bytes 1 and 3, filtered two per multiplication.
void BilinearRow8x4(const BlitSpan& span)
{
    constexpr uint32_t kMask = 0x00FF00FFu;
    const uint32_t fy = span.yWeight >> 8;
    uint64_t first = 0;
    if (span.xStep == 0x20000u && (span.xStart & 0xFF00u) == 0x8000u && fy == 0x80u)
        first = HalveRow8x4(span);
    uint8_t* dst = span.dst + first * 4;
    uint32_t x = span.xStart + uint32_t(first) * span.xStep;
    for (uint64_t i = first; i < span.count; ++i, dst += 4, x += span.xStep)
    {
        const size_t k = size_t(x >> 16) * 4;
        const uint32_t fx = (x >> 8) & 0xFF;
        const uint32_t a = Load32(span.src0 + k), b = Load32(span.src0 + k + 4);
        const uint32_t c = Load32(span.src1 + k), d = Load32(span.src1 + k + 4);
        const uint32_t lo = Blend<8>(Blend<8>(a & kMask, b & kMask, fx, kMask), Blend<8>(c & kMask, d & kMask, fx, kMask), fy, kMask);
        const uint32_t hi = Blend<8>(Blend<8>((a >> 8) & kMask, (b >> 8) & kMask, fx, kMask),
                                     Blend<8>((c >> 8) & kMask, (d >> 8) & kMask, fx, kMask), fy, kMask);
        Store32(dst, lo | (hi << 8));
    }
}

// Three 8-bit channels: bytes 0 and 2 in the two halves of one word, byte 1 alone.
void BilinearRow8x3(const BlitSpan& span)
{
    constexpr uint32_t kMask = 0x00FF00FFu;
    const uint32_t fy = span.yWeight >> 8;
    uint8_t* dst = span.dst;
    uint32_t x = span.xStart;
    const auto outer = [](const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[2]) << 16); };
    for (uint64_t i = 0; i < span.count; ++i, dst += 3, x += span.xStep)
    {
        const size_t k = size_t(x >> 16) * 3;
        const uint32_t fx = (x >> 8) & 0xFF;
        const uint8_t* a = span.src0 + k;
        const uint8_t* c = span.src1 + k;
        const uint32_t sides = Blend<8>(Blend<8>(outer(a), outer(a + 3), fx, kMask), Blend<8>(outer(c), outer(c + 3), fx, kMask), fy, kMask);
        const uint32_t middle = Blend<8>(Blend<8>(a[1], a[4], fx, 0xFF), Blend<8>(c[1], c[4], fx, 0xFF), fy, 0xFF);
        dst[0] = uint8_t(sides);
        dst[1] = uint8_t(middle);
        dst[2] = uint8_t(sides >> 16);
    }
}

// One 8-bit channel: the src0 samples in the upper half and the src1 samples in the lower half
// of one word, so one multiplication filters both rows.
void BilinearRow8x1(const BlitSpan& span)
{
    const uint32_t fy = span.yWeight >> 8;
    uint8_t* dst = span.dst;
    uint32_t x = span.xStart;
    for (uint64_t i = 0; i < span.count; ++i, ++dst, x += span.xStep)
    {
        const size_t k = size_t(x >> 16);
        const uint32_t fx = (x >> 8) & 0xFF;
        const uint32_t left = (uint32_t(span.src0[k]) << 16) | span.src1[k];
        const uint32_t right = (uint32_t(span.src0[k + 1]) << 16) | span.src1[k + 1];
        const uint32_t rows = Blend<8>(left, right, fx, 0x00FF00FFu);
        dst[0] = uint8_t(Blend<8>(rows >> 16, rows & 0xFF, fy, 0xFF));
    }
}

// Two-byte layouts whose fields are spread over a word so that no field's weighted sum carries
// into another: Spread places the fields, Compact packs them back.
template<int P, uint32_t Mask, uint32_t (*Spread)(uint32_t), uint32_t (*Compact)(uint32_t)>
void BilinearRowSpread(const BlitSpan& span)
{
    const uint32_t fy = span.yWeight >> (16 - P);
    uint8_t* dst = span.dst;
    uint32_t x = span.xStart;
    for (uint64_t i = 0; i < span.count; ++i, dst += 2, x += span.xStep)
    {
        const size_t k = size_t(x >> 16) * 2;
        const uint32_t fx = (x >> (16 - P)) & ((1u << P) - 1);
        const uint32_t top = Blend<P>(Spread(Load16(span.src0 + k)), Spread(Load16(span.src0 + k + 2)), fx, Mask);
        const uint32_t bottom = Blend<P>(Spread(Load16(span.src1 + k)), Spread(Load16(span.src1 + k + 2)), fx, Mask);
        Store16(dst, Compact(Blend<P>(top, bottom, fy, Mask)));
    }
}

// RGB565 with 5-bit weights: green moved to the upper half (mask 0x07E0F81F).
constexpr uint32_t kSpread565Mask = 0x07E0F81Fu;
uint32_t Spread565(uint32_t v) { return (v | (v << 16)) & kSpread565Mask; }
uint32_t Compact565(uint32_t v) { return v | (v >> 16); }

// Four 4-bit fields with 4-bit weights, each in a byte of its own (mask 0x0F0F0F0F). The kernel
// does not depend on the fields' order, so it serves ARGB4444 and RGBA4444.
constexpr uint32_t kSpread4444Mask = 0x0F0F0F0Fu;
uint32_t Spread4444(uint32_t v) { return (v & 0x0F0Fu) | ((v & 0xF0F0u) << 12); }
uint32_t Compact4444(uint32_t v) { return (v & 0x0F0Fu) | ((v >> 12) & 0xF0F0u); }

// RG16 with 16-bit weights, channel by channel.
void BilinearRowRG16(const BlitSpan& span)
{
    const uint32_t fy = span.yWeight & 0xFFFF;
    uint8_t* dst = span.dst;
    uint32_t x = span.xStart;
    for (uint64_t i = 0; i < span.count; ++i, dst += 2, x += span.xStep)
    {
        const size_t k = size_t(x >> 16) * 2;
        const uint32_t fx = x & 0xFFFF;
        for (int c = 0; c < 2; ++c)
        {
            const uint32_t top = Blend<16>(span.src0[k + size_t(c)], span.src0[k + 2 + size_t(c)], fx, 0xFFFF);
            const uint32_t bottom = Blend<16>(span.src1[k + size_t(c)], span.src1[k + 2 + size_t(c)], fx, 0xFFFF);
            dst[c] = uint8_t(Blend<16>(top, bottom, fy, 0xFFFF));
        }
    }
}

// ---- Floating-point bilinear ----

inline float Bilerp(float a, float b, float c, float d, float fx, float fy)
{
    const float wx = 1.0f - fx;
    const float h0 = wx * a + fx * b;
    const float h1 = wx * c + fx * d;
    const float wy = 1.0f - fy;
    return wy * h0 + fy * h1;
}

// 32-bit float channels, or half channels converted to float exactly and back by the
// float-to-half rule.
template<bool Half, int Channels>
void BilinearRowFloat(const BlitSpan& span)
{
    constexpr size_t kElement = Half ? 2 : 4, kBytes = kElement * Channels;
    const auto load = [](const uint8_t* p) { return Half ? HalfToFloat(uint16_t(Load16(p))) : LoadFloat(p); };
    const float fy = BlitSpanFloatWeight(span);
    uint8_t* dst = span.dst;
    uint32_t x = span.xStart;
    for (uint64_t i = 0; i < span.count; ++i, dst += kBytes, x += span.xStep)
    {
        const size_t k = size_t(x >> 16) * kBytes;
        const float fx = float(x & 0xFFFF) * (1.0f / 65536.0f);
        for (size_t c = 0; c < Channels; ++c)
        {
            const size_t at = k + kElement * c;
            const float v = Bilerp(load(span.src0 + at), load(span.src0 + at + kBytes), load(span.src1 + at), load(span.src1 + at + kBytes), fx, fy);
            if constexpr (Half)
                Store16(dst + kElement * c, FloatToHalf(v));
            else
                StoreFloat(dst + kElement * c, v);
        }
    }
}

void BilinearRowRgb9e5(const BlitSpan& span)
{
    const float fy = BlitSpanFloatWeight(span);
    uint8_t* dst = span.dst;
    uint32_t x = span.xStart;
    for (uint64_t i = 0; i < span.count; ++i, dst += 4, x += span.xStep)
    {
        const size_t k = size_t(x >> 16) * 4;
        const float fx = float(x & 0xFFFF) * (1.0f / 65536.0f);
        const ColorRGBAf a = UnpackRGB9E5(Load32(span.src0 + k)), b = UnpackRGB9E5(Load32(span.src0 + k + 4));
        const ColorRGBAf c = UnpackRGB9E5(Load32(span.src1 + k)), d = UnpackRGB9E5(Load32(span.src1 + k + 4));
        Store32(dst, PackRGB9E5(Bilerp(a.r, b.r, c.r, d.r, fx, fy), Bilerp(a.g, b.g, c.g, d.g, fx, fy), Bilerp(a.b, b.b, c.b, d.b, fx, fy)));
    }
}

constexpr void SetIntegerBilinear(BlitScaleTables& t, int32_t format, BlitKernel kernel)
{
    t.integerBilinear[FindBlitFormatIndex(kBlitIntegerFormats, kBlitIntegerFormatCount, format)] = MakeBlitKernelRef(kernel);
}

constexpr void SetFloatBilinear(BlitScaleTables& t, int32_t format, BlitKernel kernel)
{
    t.floatBilinear[FindBlitFormatIndex(kBlitFloatFormats, kBlitFloatFormatCount, format)] = MakeBlitKernelRef(kernel);
}

constexpr BlitScaleTables MakeScaleTables()
{
    BlitScaleTables t{};
    t.point[0] = MakeBlitKernelRef(&PointSampleRow<1>);
    t.point[1] = MakeBlitKernelRef(&PointSampleRow<2>);
    t.point[2] = MakeBlitKernelRef(&PointSampleRow<3>);
    t.point[3] = MakeBlitKernelRef(&PointSampleRow<4>);
    for (int32_t format : {5, 1000, 14, 4})
        SetIntegerBilinear(t, format, &BilinearRow8x4);
    for (int32_t format : {1001, 1, 63})
        SetIntegerBilinear(t, format, &BilinearRow8x1);
    for (int32_t format : {3, 8})
        SetIntegerBilinear(t, format, &BilinearRow8x3);
    SetIntegerBilinear(t, 7, &BilinearRowSpread<5, kSpread565Mask, &Spread565, &Compact565>);
    SetIntegerBilinear(t, 2, &BilinearRowSpread<4, kSpread4444Mask, &Spread4444, &Compact4444>);
    SetIntegerBilinear(t, 13, &BilinearRowSpread<4, kSpread4444Mask, &Spread4444, &Compact4444>);
    SetIntegerBilinear(t, 62, &BilinearRowRG16);
    SetFloatBilinear(t, 18, &BilinearRowFloat<false, 1>);
    SetFloatBilinear(t, 19, &BilinearRowFloat<false, 2>);
    SetFloatBilinear(t, 23, &BilinearRowFloat<false, 3>);
    SetFloatBilinear(t, 20, &BilinearRowFloat<false, 4>);
    SetFloatBilinear(t, 6, &BilinearRowFloat<false, 4>);
    SetFloatBilinear(t, 15, &BilinearRowFloat<true, 1>);
    SetFloatBilinear(t, 16, &BilinearRowFloat<true, 2>);
    SetFloatBilinear(t, 17, &BilinearRowFloat<true, 4>);
    SetFloatBilinear(t, 22, &BilinearRowRgb9e5);
    return t;
}

constexpr BlitScaleTables kScaleTables = MakeScaleTables();
}

constinit BlitScaleTables gBlitScaleTables = kScaleTables;

void FillBlitScaleTables()
{
    gBlitScaleTables = kScaleTables;
}

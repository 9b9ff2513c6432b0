/*
 * Converts rows of pixels between uncompressed formats and builds the tables through which those
 * row kernels are found. An integer kernel decodes each source pixel into one word of four 8-bit
 * channels and encodes that word in the destination layout, while a floating-point kernel moves
 * channels one at a time by their position in the pixel. ARGB32 joins the two families through a
 * pair of one-dimensional tables. MakeConversionTables computes the tables at compile time, and
 * FillBlitConversionTables copies the same constants over the mutable globals again. Faster row
 * versions must produce the same bytes as the general rule they replace.
 */
#include "Runtime/Graphics/PixelFormatConversions.h"
#include <cstring>
#include "Runtime/Graphics/BlitPixelAccess.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/FloatConversion.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---- Blocked invocation ----

void InvokeBlitKernel(const BlitSpan& span, const BlitKernelPayload& payload)
{
    // Reads the kernel member of the payload where InvokeBlockedBlitKernel reads blocked, so an
    // invoker must be paired with the kind of payload it expects.
    payload.kernel(span);
}

// Splits the row into a head of whole blocks for the block kernel and a tail for the plain kernel.
// With a block size of 4 and 11 pixels, blocks is 2, the block kernel gets 8 pixels and the plain
// kernel the last 3.
void InvokeBlockedBlitKernel(const BlitSpan& span, const BlitKernelPayload& payload)
{
    const BlockedBlitKernel& record = *payload.blocked;
    const uint64_t blocks = span.count / record.blockSize;
    // A single block is not worth a split: with a block size of 4, rows of 0 to 7 pixels go whole
    // to the plain kernel.
    if (blocks <= 1)
    {
        record.kernel(span);
        return;
    }
    const uint64_t done = blocks * record.blockSize;
    BlitSpan head = span;
    head.count = done;
    record.blockKernel(head);
    BlitSpan tail = span;
    // Each pointer advances by its own pixel size, because source and destination pixels may
    // differ in width.
    tail.dst += done * span.dstBytesPerPixel;
    tail.src0 += done * span.srcBytesPerPixel;
    tail.count -= done;
    // When the count divides evenly the tail has zero pixels and the plain kernel is still called,
    // so it must accept an empty row.
    record.kernel(tail);
}

namespace
{
using namespace blit;

// ---- Luminance weights ----

constexpr LuminanceWeightTable MakeLuminanceWeights()
{
    LuminanceWeightTable table{};
    for (int v = 0; v < 256; ++v)
    {
        // Each product is truncated on its own, so white gives 76 + 149 + 29 = 254. The sum of
        // three entries therefore fits a byte without a clamp.
        table[size_t(v)][0] = uint8_t(int(float(v) * 0.299f));
        table[size_t(v)][1] = uint8_t(int(float(v) * 0.587f));
        table[size_t(v)][2] = uint8_t(int(float(v) * 0.114f));
        table[size_t(v)][3] = 0;
    }
    return table;
}
constexpr LuminanceWeightTable kLuminanceWeights = MakeLuminanceWeights();
}

// The constinit keyword forces static initialisation, so the weights are in place before dynamic
// initialisers run, in whatever order those come.
constinit LuminanceWeightTable gLuminanceWeights = kLuminanceWeights;

namespace
{
// ---- The integer rule ----

// Four 8-bit channels in one word, A in bits 0-7, R 8-15, G 16-23, B 24-31: the bytes of ARGB32.
typedef uint32_t Argb;

constexpr Argb PackArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    // The arguments are not masked: a value above 255 would spill into the next channel, so
    // callers pass 8-bit values.
    return a | (r << 8) | (g << 16) | (b << 24);
}
constexpr uint32_t ChannelA(Argb v) { return v & 0xFF; }
constexpr uint32_t ChannelR(Argb v) { return (v >> 8) & 0xFF; }
constexpr uint32_t ChannelG(Argb v) { return (v >> 16) & 0xFF; }
constexpr uint32_t ChannelB(Argb v) { return v >> 24; }

// Repeats the nibble in both halves of the byte, 0xA becoming 0xAA, so 0 stays 0 and 15 reaches
// 255.
constexpr uint32_t Widen4(uint32_t v) { return v * 17; }
// The top bits are repeated in the low ones so that the full range is reached: 31 gives 248 | 7 =
// 255, and 16 gives 128 | 4 = 132. Shifting the result right by 3 returns the original value.
constexpr uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }
// Same idea for six bits: 63 gives 252 | 3 = 255, and shifting right by 2 undoes it.
constexpr uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }

// Moves the top byte to the bottom: bytes R, G, B, A from low to high become A, R, G, B.
constexpr uint32_t RotateLeft8(uint32_t v) { return (v << 8) | (v >> 24); }
constexpr uint32_t RotateRight8(uint32_t v) { return (v >> 8) | (v << 24); }
constexpr uint32_t ReverseBytes(uint32_t v) { return __builtin_bswap32(v); }
// Exchanges bytes 1 and 3 (ARGB32 and ABGR32 differ only there).
constexpr uint32_t SwapBytes1And3(uint32_t v) { return (v & 0x00FF00FFu) | ((v >> 16) & 0xFF00u) | ((v & 0xFF00u) << 16); }

// Decode and encode of each integer format, the one place its layout is written down.
template<int32_t Format>
struct IntegerFormat;

// Alpha only: colour decodes to 0 here, whereas the formats below that lack alpha decode it as
// 255.
template<>
struct IntegerFormat<1>
{
    static constexpr int kBytes = 1;
    static Argb Decode(const uint8_t* p) { return PackArgb(p[0], 0, 0, 0); }
    static void Encode(uint8_t* p, Argb v) { p[0] = uint8_t(ChannelA(v)); }
};

template<>
struct IntegerFormat<2>
{
    static constexpr int kBytes = 2;
    static Argb Decode(const uint8_t* p)
    {
        // Alpha is the top nibble. The word 0xF80C decodes to A 255, R 136, G 0, B 204.
        const uint32_t v = Load16(p);
        return PackArgb(Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15));
    }
    static void Encode(uint8_t* p, Argb v)
    {
        // Keeps the upper four bits by truncation, not rounding: 0x7F is stored as 7. A decoded
        // pixel encodes back to the same word, since Widen4 puts the nibble in the upper half.
        Store16(p, ((ChannelA(v) >> 4) << 12) | ((ChannelR(v) >> 4) << 8) | ((ChannelG(v) >> 4) << 4) | (ChannelB(v) >> 4));
    }
};

// No alpha is stored, so pixels decode as opaque and the alpha of the encoded word is dropped.
template<>
struct IntegerFormat<3>
{
    static constexpr int kBytes = 3;
    static Argb Decode(const uint8_t* p) { return PackArgb(255, p[0], p[1], p[2]); }
    static void Encode(uint8_t* p, Argb v)
    {
        p[0] = uint8_t(ChannelR(v));
        p[1] = uint8_t(ChannelG(v));
        p[2] = uint8_t(ChannelB(v));
    }
};

template<>
struct IntegerFormat<4>
{
    static constexpr int kBytes = 4;
    static Argb Decode(const uint8_t* p) { return RotateLeft8(Load32(p)); }
    static void Encode(uint8_t* p, Argb v) { Store32(p, RotateRight8(v)); }
};

// The working word already has this format's byte order, so decode and encode are a plain load and
// store.
template<>
struct IntegerFormat<5>
{
    static constexpr int kBytes = 4;
    static Argb Decode(const uint8_t* p) { return Load32(p); }
    static void Encode(uint8_t* p, Argb v) { Store32(p, v); }
};

template<>
struct IntegerFormat<7>
{
    static constexpr int kBytes = 2;
    static Argb Decode(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        // Red needs no mask because the word has only 16 bits. 0xF800 decodes to R 255, G 0, B 0,
        // and alpha is filled with 255.
        return PackArgb(255, Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31));
    }
    static void Encode(uint8_t* p, Argb v) { Store16(p, ((ChannelR(v) >> 3) << 11) | ((ChannelG(v) >> 2) << 5) | (ChannelB(v) >> 3)); }
};

// Same as format 3 with the byte order reversed to B, G, R.
template<>
struct IntegerFormat<8>
{
    static constexpr int kBytes = 3;
    static Argb Decode(const uint8_t* p) { return PackArgb(255, p[2], p[1], p[0]); }
    static void Encode(uint8_t* p, Argb v)
    {
        p[0] = uint8_t(ChannelB(v));
        p[1] = uint8_t(ChannelG(v));
        p[2] = uint8_t(ChannelR(v));
    }
};

template<>
struct IntegerFormat<13>
{
    static constexpr int kBytes = 2;
    static Argb Decode(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        // Differs from format 2 in having alpha in the lowest nibble, with the three colours one
        // nibble higher.
        return PackArgb(Widen4(v & 15), Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15));
    }
    static void Encode(uint8_t* p, Argb v)
    {
        Store16(p, ((ChannelR(v) >> 4) << 12) | ((ChannelG(v) >> 4) << 8) | ((ChannelB(v) >> 4) << 4) | (ChannelA(v) >> 4));
    }
};

template<>
struct IntegerFormat<14>
{
    static constexpr int kBytes = 4;
    // The stored bytes are B, G, R, A; reversing the word gives A, R, G, B, and the same reversal
    // encodes.
    static Argb Decode(const uint8_t* p) { return ReverseBytes(Load32(p)); }
    static void Encode(uint8_t* p, Argb v) { Store32(p, ReverseBytes(v)); }
};

template<>
struct IntegerFormat<62>
{
    static constexpr int kBytes = 2;
    // Absent channels decode as 255, blue included, so a pixel with R and G at 0 comes out blue in
    // ARGB32, not black.
    static Argb Decode(const uint8_t* p) { return PackArgb(255, p[0], p[1], 255); }
    static void Encode(uint8_t* p, Argb v)
    {
        p[0] = uint8_t(ChannelR(v));
        p[1] = uint8_t(ChannelG(v));
    }
};

template<>
struct IntegerFormat<63>
{
    static constexpr int kBytes = 1;
    static Argb Decode(const uint8_t* p) { return PackArgb(255, p[0], 255, 255); }
    static void Encode(uint8_t* p, Argb v) { p[0] = uint8_t(ChannelR(v)); }
};

// One function serves both directions, because exchanging two bytes twice restores the word.
template<>
struct IntegerFormat<1000>
{
    static constexpr int kBytes = 4;
    static Argb Decode(const uint8_t* p) { return SwapBytes1And3(Load32(p)); }
    static void Encode(uint8_t* p, Argb v) { Store32(p, SwapBytes1And3(v)); }
};

template<>
struct IntegerFormat<1001>
{
    static constexpr int kBytes = 1;
    static Argb Decode(const uint8_t* p) { return PackArgb(255, p[0], p[0], p[0]); }
    static void Encode(uint8_t* p, Argb v)
    {
        // The weights come from the mutable global table, so it must be filled before a row is
        // encoded. Pure red gives 76. Because of the truncation, grey 255 decodes to white and
        // encodes back as 254.
        p[0] = uint8_t(gLuminanceWeights[ChannelR(v)][0] + gLuminanceWeights[ChannelG(v)][1] + gLuminanceWeights[ChannelB(v)][2]);
    }
};

template<>
struct IntegerFormat<1002>
{
    static constexpr int kBytes = 2;
    static Argb Decode(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        // The single alpha bit decodes to 0 or 255, nothing between.
        return PackArgb((v & 0x8000) != 0 ? 255 : 0, Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31));
    }
    static void Encode(uint8_t* p, Argb v)
    {
        // Alpha keeps its top bit only, which puts the threshold at 128: 127 is stored as 0 and
        // 128 as 1.
        Store16(p, ((ChannelA(v) >> 7) << 15) | ((ChannelR(v) >> 3) << 10) | ((ChannelG(v) >> 3) << 5) | (ChannelB(v) >> 3));
    }
};

// A direct integer kernel: the rule's fixed-format instance, one loop over the row.
template<int32_t From, int32_t To>
void ConvertIntegerRow(const BlitSpan& span)
{
    const uint8_t* src = span.src0;
    uint8_t* dst = span.dst;
    // The count is read once: the stores to the row could alias the span and would make every
    // step read it again.
    const uint64_t count = span.count;
    // The two pointers step by different sizes where the formats differ: from format 3 to format
    // 7, src moves 3 bytes and dst 2 for each pixel.
    for (uint64_t i = 0; i < count; ++i, src += IntegerFormat<From>::kBytes, dst += IntegerFormat<To>::kBytes)
        IntegerFormat<To>::Encode(dst, IntegerFormat<From>::Decode(src));
}

// Between RGBA32 and ARGB32 each pixel is its word rotated by one byte: eight pixels a step in
// two vectors, the rest one by one.
template<bool Left>
void RotatePixelWords(const BlitSpan& span)
{
    const uint8_t* src = span.src0;
    uint8_t* dst = span.dst;
    uint64_t n = span.count;
#if defined(__SSE2__)
    // Both vectors are loaded before either is stored, so a row converted onto itself comes out
    // right. Unaligned loads and stores are used because a row may start at an address that is no
    // multiple of 16.
    for (; n >= 8; n -= 8, src += 32, dst += 32)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        // SSE2 has no 32-bit rotate, so it is built from two opposite shifts that bring in zeros
        // and an OR. Left is a template constant, which settles the choice at compile time.
        const __m128i ra = Left ? _mm_or_si128(_mm_slli_epi32(a, 8), _mm_srli_epi32(a, 24)) : _mm_or_si128(_mm_srli_epi32(a, 8), _mm_slli_epi32(a, 24));
        const __m128i rb = Left ? _mm_or_si128(_mm_slli_epi32(b, 8), _mm_srli_epi32(b, 24)) : _mm_or_si128(_mm_srli_epi32(b, 8), _mm_slli_epi32(b, 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), ra);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), rb);
    }
#endif
    for (; n > 0; --n, src += 4, dst += 4)
        Store32(dst, Left ? RotateLeft8(Load32(src)) : RotateRight8(Load32(src)));
}

// Decoding format 4 is a left rotation and encoding format 5 changes nothing, so the rotation
// alone equals the general rule.
template<>
void ConvertIntegerRow<4, 5>(const BlitSpan& span)
{
    RotatePixelWords<true>(span);
}

// The inverse: format 5 decodes unchanged and format 4 encodes with a right rotation.
template<>
void ConvertIntegerRow<5, 4>(const BlitSpan& span)
{
    RotatePixelWords<false>(span);
}

// RGB24 to ARGB32 four pixels a step: twelve source bytes read as three words.
template<>
void ConvertIntegerRow<3, 5>(const BlitSpan& span)
{
    const uint8_t* src = span.src0;
    uint8_t* dst = span.dst;
    uint64_t n = span.count;
    // Four pixels fill the three words exactly, so no load reaches past the last source byte of
    // the step.
    for (; n >= 4; n -= 4, src += 12, dst += 16)
    {
        const uint32_t w0 = Load32(src), w1 = Load32(src + 4), w2 = Load32(src + 8);
        // w0 = R0 G0 B0 R1, w1 = G1 B1 R2 G2, w2 = B2 R3 G3 B3 (bytes from low to high).
        Store32(dst, 0xFFu | (w0 << 8));
        // R1 comes down from byte 3 of w0 to byte 1, and G1 B1 go up to bytes 2 and 3. The mask
        // clears B0, which the shift leaves in byte 0.
        Store32(dst + 4, 0xFFu | (w0 >> 16 & 0xFF00u) | (w1 << 16));
        // R2 G2 move down one byte within w1 and B2 comes from the low byte of w2. The mask
        // removes B1, which would otherwise land in the alpha byte.
        Store32(dst + 8, 0xFFu | (w1 >> 8 & 0xFFFF00u) | (w2 << 24));
        // R3 G3 B3 already sit in bytes 1 to 3, so only the low byte, which holds B2, has to be
        // replaced by alpha.
        Store32(dst + 12, 0xFFu | (w2 & 0xFFFFFF00u));
    }
    for (; n > 0; --n, src += 3, dst += 4)
        IntegerFormat<5>::Encode(dst, IntegerFormat<3>::Decode(src));
}

// ---- The floating-point rule ----

// Element type and channel positions (R, G, B, A; -1 absent) of each floating-point format.
template<int32_t Format>
struct FloatFormat;

// Count is the number of elements stored and sets the pixel size; the channel positions are
// element indices, not byte offsets. Three floats give kBytes = 12.
template<bool Half, int Count, int R, int G, int B, int A>
struct FloatLayout
{
    static constexpr bool kHalf = Half;
    static constexpr int kElementBytes = Half ? 2 : 4;
    static constexpr int kBytes = Count * kElementBytes;
    static constexpr int kChannel[4] = {R, G, B, A};
};

template<> struct FloatFormat<18> : FloatLayout<false, 1, 0, -1, -1, -1> {};
template<> struct FloatFormat<19> : FloatLayout<false, 2, 0, 1, -1, -1> {};
template<> struct FloatFormat<23> : FloatLayout<false, 3, 0, 1, 2, -1> {};
template<> struct FloatFormat<20> : FloatLayout<false, 4, 0, 1, 2, 3> {};
// Alpha is the first element here, which moves R, G and B to positions 1 to 3.
template<> struct FloatFormat<6> : FloatLayout<false, 4, 1, 2, 3, 0> {};
template<> struct FloatFormat<15> : FloatLayout<true, 1, 0, -1, -1, -1> {};
template<> struct FloatFormat<16> : FloatLayout<true, 2, 0, 1, -1, -1> {};
// Format 22 has no layout in this list because its channels share one packed word; separate row
// functions handle it.
template<> struct FloatFormat<17> : FloatLayout<true, 4, 0, 1, 2, 3> {};

// Channel c (R, G, B, A) of a float-family pixel as a float; 1.0 when the format lacks it.
template<int32_t Format>
inline float ReadChannel(const uint8_t* p, int c)
{
    using F = FloatFormat<Format>;
    const int at = F::kChannel[c];
    if (at < 0)
        return 1.0f;
    if constexpr (F::kHalf)
        return HalfToFloat(uint16_t(Load16(p + 2 * at)));
    else
        return LoadFloat(p + 4 * at);
}

// Writing a channel the format lacks does nothing, so callers can write all four without testing.
template<int32_t Format>
inline void WriteChannel(uint8_t* p, int c, float value)
{
    using F = FloatFormat<Format>;
    const int at = F::kChannel[c];
    if (at < 0)
        return;
    if constexpr (F::kHalf)
        Store16(p + 2 * at, FloatToHalf(value));
    else
        StoreFloat(p + 4 * at, value);
}

// Channel by name; equal element types copy the bits (NaN payloads included).
template<int32_t From, int32_t To>
void ConvertFloatRow(const BlitSpan& span)
{
    using S = FloatFormat<From>;
    using D = FloatFormat<To>;
    const uint8_t* src = span.src0;
    uint8_t* dst = span.dst;
    for (uint64_t i = 0; i < span.count; ++i, src += S::kBytes, dst += D::kBytes)
    {
        // The loop goes over the destination's channels, so each stored element gets a value. From
        // format 19 to 6, R goes from element 0 to 1 and G from 1 to 2, while B and A, absent in
        // the source, become 1.0.
        for (int c = 0; c < 4; ++c)
        {
            const int out = D::kChannel[c];
            if (out < 0)
                continue;
            const int in = S::kChannel[c];
            if constexpr (D::kHalf)
            {
                // The bit pattern of 1.0 as a half, kept when the source lacks the channel.
                uint32_t h = 0x3C00;
                if (in >= 0)
                {
                    if constexpr (S::kHalf)
                        h = Load16(src + 2 * in);
                    else
                        h = FloatToHalf(LoadFloat(src + 4 * in));
                }
                Store16(dst + 2 * out, h);
            }
            else
            {
                // The bit pattern of 1.0 as a float. Working on raw bits lets the float-to-float
                // case be a plain word copy.
                uint32_t bits = 0x3F800000u;
                if (in >= 0)
                {
                    if constexpr (S::kHalf)
                        bits = FloatAsBits(HalfToFloat(uint16_t(Load16(src + 2 * in))));
                    else
                        bits = Load32(src + 4 * in);
                }
                Store32(dst + 4 * out, bits);
            }
        }
    }
}

// The source's fourth float, alpha, is not read, since the packed format has no place for it.
void ConvertRgbaFloatToRgb9e5Row(const BlitSpan& span)
{
    const uint8_t* src = span.src0;
    uint8_t* dst = span.dst;
    for (uint64_t i = 0; i < span.count; ++i, src += 16, dst += 4)
        Store32(dst, PackRGB9E5(LoadFloat(src), LoadFloat(src + 4), LoadFloat(src + 8)));
}

void ConvertRgb9e5ToRgbaFloatRow(const BlitSpan& span)
{
    const uint8_t* src = span.src0;
    uint8_t* dst = span.dst;
    for (uint64_t i = 0; i < span.count; ++i, src += 4, dst += 16)
    {
        const ColorRGBAf c = UnpackRGB9E5(Load32(src));
        StoreFloat(dst, c.r);
        StoreFloat(dst + 4, c.g);
        StoreFloat(dst + 8, c.b);
        StoreFloat(dst + 12, 1.0f);
    }
}

// ---- Between ARGB32 and floating point ----

// The float nearest to 1/255: 255 x k is exactly 1.
constexpr uint32_t kInverse255Bits = 0x3B808081u;

template<int32_t To>
void ConvertArgb32ToFloatRow(const BlitSpan& span)
{
    const float k = BitsAsFloat(kInverse255Bits);
    const uint8_t* src = span.src0;
    uint8_t* dst = span.dst;
    for (uint64_t i = 0; i < span.count; ++i, src += 4, dst += FloatFormat<To>::kBytes)
    {
        // The source bytes are A, R, G, B, so channel 0 is byte 1 and alpha is byte 0.
        WriteChannel<To>(dst, 0, float(src[1]) * k);
        WriteChannel<To>(dst, 1, float(src[2]) * k);
        WriteChannel<To>(dst, 2, float(src[3]) * k);
        WriteChannel<To>(dst, 3, float(src[0]) * k);
    }
}

void ConvertArgb32ToRgb9e5Row(const BlitSpan& span)
{
    const uint8_t* src = span.src0;
    uint8_t* dst = span.dst;
    // Divides by 255 where ConvertArgb32ToFloatRow multiplies by the reciprocal. The two can
    // differ in the last bit, so exchanging one form for the other may change output.
    for (uint64_t i = 0; i < span.count; ++i, src += 4, dst += 4)
        Store32(dst, PackRGB9E5(float(src[1]) / 255.0f, float(src[2]) / 255.0f, float(src[3]) / 255.0f));
}

// 0 below zero and for NaN, else the integer part of min(x, 1) x 255 + 0.5.
inline uint32_t FloatToByte(float x)
{
    // The negated test also catches NaN, which must not reach the conversion to an integer below,
    // where the result would be undefined.
    if (!(x >= 0.0f))
        return 0;
    const float clamped = x < 1.0f ? x : 1.0f;
    // Adding 0.5 turns truncation into rounding: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5,
    // cut to 255, so the result fits a byte.
    return uint32_t(clamped * 255.0f + 0.5f);
}

template<int32_t From>
void ConvertFloatToArgb32Row(const BlitSpan& span)
{
    using S = FloatFormat<From>;
    const uint8_t* src = span.src0;
    uint8_t* dst = span.dst;
    for (uint64_t i = 0; i < span.count; ++i, src += S::kBytes, dst += 4)
    {
        // For an absent channel the literal 255 is what FloatToByte would make of ReadChannel's
        // 1.0; the test just saves the work.
        const uint32_t r = S::kChannel[0] < 0 ? 255 : FloatToByte(ReadChannel<From>(src, 0));
        const uint32_t g = S::kChannel[1] < 0 ? 255 : FloatToByte(ReadChannel<From>(src, 1));
        const uint32_t b = S::kChannel[2] < 0 ? 255 : FloatToByte(ReadChannel<From>(src, 2));
        const uint32_t a = S::kChannel[3] < 0 ? 255 : FloatToByte(ReadChannel<From>(src, 3));
        Store32(dst, PackArgb(a, r, g, b));
    }
}

void ConvertRgb9e5ToArgb32Row(const BlitSpan& span)
{
    const uint8_t* src = span.src0;
    uint8_t* dst = span.dst;
    for (uint64_t i = 0; i < span.count; ++i, src += 4, dst += 4)
    {
        const ColorRGBAf c = UnpackRGB9E5(Load32(src));
        Store32(dst, PackArgb(255, FloatToByte(c.r), FloatToByte(c.g), FloatToByte(c.b)));
    }
}

// RFloat to ARGB32 four pixels a step; the same operations lane by lane as FloatToByte.
void ConvertRFloatToArgb32Blocks(const BlitSpan& span)
{
    const uint8_t* src = span.src0;
    uint8_t* dst = span.dst;
    // A remainder of one to three pixels is left unconverted, so the count should be a multiple of
    // four, as InvokeBlockedBlitKernel passes it.
    const uint64_t blocks = span.count / 4;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    // Sets A, G and B to 255 and leaves byte 1 clear for red, the one channel the source has.
    const __m128i fill = _mm_set1_epi32(int(0xFFFF00FFu));
    for (uint64_t i = 0; i < blocks; ++i, src += 16, dst += 16)
    {
        const __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(src));
        // False for negatives and NaN; min takes its second operand when the first is a NaN.
        const __m128 valid = _mm_cmpge_ps(x, zero);
        const __m128 clamped = _mm_min_ps(x, one);
        // The conversion truncates like the cast in FloatToByte. A NaN lane was clamped to 1.0 and
        // would give 255, but the mask makes it 0; the same mask clears negative lanes.
        const __m128i bytes = _mm_and_si128(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, scale), half)), _mm_castps_si128(valid));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(_mm_slli_epi32(bytes, 8), fill));
    }
#else
    for (uint64_t i = 0; i < blocks; ++i, src += 16, dst += 16)
    {
        uint32_t lanes[4];
        for (int l = 0; l < 4; ++l)
        {
            const float x = LoadFloat(src + 4 * l);
            const float clamped = x < 1.0f ? x : 1.0f;
            // The test is made on x, not on clamped, because a NaN has become 1.0 by then. It also
            // keeps negative values away from the unsigned cast.
            lanes[l] = x >= 0.0f ? uint32_t(clamped * 255.0f + 0.5f) : 0u;
        }
        for (int l = 0; l < 4; ++l)
            Store32(dst + 4 * l, 0xFFFF00FFu | (lanes[l] << 8));
    }
#endif
}

// Table entries refer to this record and it is read at each call, so it must live as long as the
// tables. The 4 has to match the step of the block kernel.
constexpr BlockedBlitKernel kRFloatToArgb32Blocked = {&ConvertFloatToArgb32Row<18>, &ConvertRFloatToArgb32Blocks, 4};

// ---- Tables ----

template<int32_t From, int32_t To>
constexpr void SetIntegerCell(BlitConversionTables& t)
{
    // Both formats must be in the list. A missing destination would give j = -1 and hit the last
    // cell of the row before. Format 4 is at position 12 and 5 at position 1, so their cell is 12
    // x 15 + 1 = 181.
    const int i = FindBlitFormatIndex(kBlitIntegerFormats, kBlitIntegerFormatCount, From);
    const int j = FindBlitFormatIndex(kBlitIntegerFormats, kBlitIntegerFormatCount, To);
    t.integer[i * kBlitIntegerFormatCount + j] = MakeBlitKernelRef(&ConvertIntegerRow<From, To>);
}

template<int32_t From, int32_t To>
constexpr void SetFloatCell(BlitConversionTables& t, BlitKernel kernel)
{
    // The kernel is a parameter here, so that the shared-exponent functions can be set as well as
    // the template rows. From 20 to 22 the cell is 3 x 9 + 8 = 35.
    const int i = FindBlitFormatIndex(kBlitFloatFormats, kBlitFloatFormatCount, From);
    const int j = FindBlitFormatIndex(kBlitFloatFormats, kBlitFloatFormatCount, To);
    t.floats[i * kBlitFloatFormatCount + j] = MakeBlitKernelRef(kernel);
}

// The first format is the source and the others are its destinations; the comma fold sets one cell
// for each.
template<int32_t From, int32_t... To>
constexpr void SetIntegerRow(BlitConversionTables& t)
{
    (SetIntegerCell<From, To>(t), ...);
}

template<int32_t From, int32_t... To>
constexpr void SetFloatRow(BlitConversionTables& t)
{
    (SetFloatCell<From, To>(t, &ConvertFloatRow<From, To>), ...);
}

template<int32_t Format>
constexpr void SetFloatBridge(BlitConversionTables& t)
{
    const int i = FindBlitFormatIndex(kBlitFloatFormats, kBlitFloatFormatCount, Format);
    t.argb32ToFloat[i] = MakeBlitKernelRef(&ConvertArgb32ToFloatRow<Format>);
    t.floatToArgb32[i] = MakeBlitKernelRef(&ConvertFloatToArgb32Row<Format>);
}

constexpr BlitConversionTables MakeConversionTables()
{
    // Cells that no call below sets keep their value-initialised entry, which marks pairs without
    // a direct kernel.
    BlitConversionTables t{};
    // ARGB32 (5) reaches each other real format in the list, and each row below includes 5 as a
    // destination. A pair without a direct kernel can therefore go through ARGB32 in two steps.
    SetIntegerRow<5, 1001, 1, 7, 3, 1002, 2, 8, 1000, 13, 14, 4, 63, 62>(t);
    SetIntegerRow<1001, 5, 7, 3, 2>(t);
    SetIntegerRow<1, 5>(t);
    SetIntegerRow<7, 5, 1001, 3, 2, 8>(t);
    SetIntegerRow<3, 5, 1001, 7, 2>(t);
    SetIntegerRow<1002, 5, 4>(t);
    SetIntegerRow<2, 5, 1001, 7, 3, 1000>(t);
    SetIntegerRow<8, 5>(t);
    SetIntegerRow<1000, 5>(t);
    SetIntegerRow<13, 5, 1000>(t);
    SetIntegerRow<14, 5, 1000>(t);
    SetIntegerRow<4, 5, 1002, 1000>(t);
    SetIntegerRow<63, 5>(t);
    SetIntegerRow<62, 5>(t);

    // The eight formats with a channel layout convert directly to one another; a format's cell for
    // itself stays unset.
    SetFloatRow<18, 19, 23, 20, 6, 15, 16, 17>(t);
    SetFloatRow<19, 18, 23, 20, 6, 15, 16, 17>(t);
    SetFloatRow<23, 18, 19, 20, 6, 15, 16, 17>(t);
    SetFloatRow<20, 18, 19, 23, 6, 15, 16, 17>(t);
    SetFloatRow<6, 18, 19, 23, 20, 15, 16, 17>(t);
    SetFloatRow<15, 18, 19, 23, 20, 6, 16, 17>(t);
    SetFloatRow<16, 18, 19, 23, 20, 6, 15, 17>(t);
    SetFloatRow<17, 18, 19, 23, 20, 6, 15, 16>(t);
    // The shared-exponent format is linked directly to RGBAFloat alone within this table.
    SetFloatCell<20, 22>(t, &ConvertRgbaFloatToRgb9e5Row);
    SetFloatCell<22, 20>(t, &ConvertRgb9e5ToRgbaFloatRow);

    SetFloatBridge<18>(t);
    SetFloatBridge<19>(t);
    SetFloatBridge<23>(t);
    SetFloatBridge<20>(t);
    SetFloatBridge<6>(t);
    SetFloatBridge<15>(t);
    SetFloatBridge<16>(t);
    SetFloatBridge<17>(t);
    const int rgb9e5 = FindBlitFormatIndex(kBlitFloatFormats, kBlitFloatFormatCount, 22);
    t.argb32ToFloat[rgb9e5] = MakeBlitKernelRef(&ConvertArgb32ToRgb9e5Row);
    t.floatToArgb32[rgb9e5] = MakeBlitKernelRef(&ConvertRgb9e5ToArgb32Row);
    // Must come after SetFloatBridge<18>, which puts the plain kernel in this same slot; in the
    // other order the blocked version would be overwritten.
    t.floatToArgb32[FindBlitFormatIndex(kBlitFloatFormats, kBlitFloatFormatCount, 18)] = MakeBlockedBlitKernelRef(kRFloatToArgb32Blocked);
    return t;
}

constexpr BlitConversionTables kConversionTables = MakeConversionTables();
}

constinit BlitConversionTables gBlitConversionTables = kConversionTables;

void FillBlitConversionTables()
{
    // Plain assignments without a lock, so no thread may be looking up a kernel while they run.
    gBlitConversionTables = kConversionTables;
    gLuminanceWeights = kLuminanceWeights;
}

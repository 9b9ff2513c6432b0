/*
 * Rewrites per-vertex channels from one interleaved layout into another, and works out which
 * channel formats a graphics device can take. ConvertVertexChannels first moves streams that match
 * on both sides as whole blocks, then handles the remaining channels one at a time: equal formats
 * are copied, differing ones go through ConvertPair, which picks a loop for the format pair. Byte
 * blend weights written by that second step get a last correction of their sum. The 8-bit
 * normalized to half conversions read tables built at compile time, shared with the two public
 * lookups. GetDeviceSupportedChannelFormats only chooses formats and reports which channels
 * differ; it converts no bytes.
 */
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"
#include <cmath>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The half nearest to value, ties to even: the 8-bit normalized codes are not floats, so their
// halves are rounded from the exact quotient (double precision is exact enough for c / 255).
constexpr uint16_t NearestHalf(double value)
{
    const uint16_t sign = value < 0 ? 0x8000 : 0;
    double a = value < 0 ? -value : value;
    // Rounds a non-negative quotient to an integer: 2.5 gives 2, 3.5 gives 4. Both the denormal
    // and the normal path use it, so ties behave the same in either.
    auto roundEven = [](double q) {
        uint64_t i = uint64_t(q);
        const double rest = q - double(i);
        if (rest > 0.5 || (rest == 0.5 && (i & 1) != 0))
            ++i;
        return i;
    };
    // Zero has to leave here, because the scaling loop below that doubles a until it reaches 1
    // would not end for it. A value that rounds up to 1024 steps gives the bits 0x0400, which is
    // already the smallest normal half, so no carry is needed.
    if (a < 1.0 / 16384.0)
        return uint16_t(sign | roundEven(a * 16777216.0)); // denormals: steps of 2^-24
    // Scales a into [1, 2) while counting the power of two. For 1/255 this ends at exponent -8
    // with a = 1.0039; the mantissa is 4 and the result is (7 << 10) | 4 = 0x1C04.
    int exponent = 0;
    while (a >= 2.0)
    {
        a /= 2.0;
        ++exponent;
    }
    while (a < 1.0)
    {
        a *= 2.0;
        --exponent;
    }
    uint64_t mantissa = roundEven((a - 1.0) * 1024.0);
    // Rounding can reach the next power of two: 1.9998 gives mantissa 1024, which becomes exponent
    // 1 and mantissa 0, that is 2.0. Without the carry, bit 10 would be OR-ed into an exponent
    // whose low bit is already set, and the result would be 1.0.
    if (mantissa == 1024)
    {
        mantissa = 0;
        ++exponent;
    }
    // Beyond the largest half exponent the result is infinity with the sign kept.
    if (exponent > 15)
        return uint16_t(sign | 0x7C00);
    return uint16_t(sign | uint32_t((exponent + 15) << 10) | uint32_t(mantissa));
}

// Halves for all 256 codes of the two 8-bit normalized formats, indexed by the raw byte. The
// signed table reinterprets its index as int8_t, so a lookup must pass the unsigned bit pattern
// and not a negative number.
struct HalfTables
{
    uint16_t unorm8[256];
    uint16_t snorm8[256];
    constexpr HalfTables() : unorm8(), snorm8()
    {
        for (int c = 0; c < 256; ++c)
        {
            unorm8[c] = NearestHalf(double(c) / 255.0);
            snorm8[c] = NearestHalf(double(int8_t(uint8_t(c))) / 127.0);
        }
    }
};
// Being constexpr, the tables are filled at compile time and do not depend on the order of static
// initialization.
constexpr HalfTables kHalfTables;

// Clamps to 0..1, then rounds half up: 0.5 gives 127.5 + 0.5 = 128. After the clamp the sum is at
// most 255.5, so the cast cannot overflow a byte.
inline uint8_t FloatToUNorm8(float v)
{
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; // NaN goes to 0
    return uint8_t(v * 255.0f + 0.5f);
}

inline int8_t FloatToSNorm8(float v)
{
    // NaN fails both comparisons with -1 and so becomes 0. The clamp keeps results within
    // -127..127; the code -128 is not produced.
    v = v > -1.0f ? (v < 1.0f ? v : 1.0f) : (v <= -1.0f ? -1.0f : 0.0f);
    // Round half up: below zero that is the floor (adding -0.99999994 and truncating, done in
    // floats, would carry -63 to -64).
    const float r = v * 127.0f + 0.5f;
    // The cast truncates toward zero, so negatives need the floor first: -1 gives -126.5, which
    // floors to -127 but would truncate to -126.
    return int8_t(r < 0.0f ? std::floor(r) : r);
}

// Reads through memcpy because a channel's offset and stride need not be aligned for T, and a
// direct typed read of the byte block would break the aliasing rules. Store is its counterpart for
// writing.
template<class T>
inline T Load(const uint8_t* at)
{
    T v;
    memcpy(&v, at, sizeof(T));
    return v;
}

template<class T>
inline void Store(uint8_t* at, T v)
{
    memcpy(at, &v, sizeof(T));
}

// One channel's place on both sides of a conversion. The pointers address the channel in vertex 0
// and the strides, in bytes, lead to the next vertex. It owns nothing, and the buffers must hold
// every vertex the loops are asked for.
struct Channel
{
    const uint8_t* source;
    uint32_t sourceStride;
    uint8_t* dest;
    uint32_t destStride;
    int sourceDimension;
    int destDimension;
};

// One pass over the vertices for one format pair: the common components go through Convert, the
// extra destination ones take Extra (component 3) or zero. With the counts known at compile time
// (kCommon > 0) the components are written out (the unroll pragmas: GCC leaves a 4-pass loop
// rolled otherwise), with no per-component branch.
template<int kCommon, int kDest, class S, class D, class Convert>
void ConvertComponents(uint32_t count, const Channel& ch, Convert convert, D extra3)
{
    // Zero for kCommon means that the counts come from the channel at run time; otherwise the
    // template counts must agree with it, which the switch in ConvertLoop ensures.
    const int common = kCommon > 0 ? kCommon : (ch.sourceDimension < ch.destDimension ? ch.sourceDimension : ch.destDimension);
    const int dest = kCommon > 0 ? kDest : ch.destDimension;
    const uint8_t* src = ch.source;
    uint8_t* dst = ch.dest;
    for (uint32_t v = 0; v < count; ++v, src += ch.sourceStride, dst += ch.destStride)
    {
        int k = 0;
        // Hint measured by bench/VertexConversionBench.cpp (HalfAndByteConversion).
#pragma GCC unroll 4
        for (; k < common; ++k)
            Store<D>(dst + k * sizeof(D), convert(Load<S>(src + k * sizeof(S))));
#pragma GCC unroll 4
        // k carries on from the common components. Widening 2 to 4 writes 0 to component 2 and
        // extra3 to component 3; when the destination has no more components than the source,
        // nothing is left to fill.
        for (; k < dest; ++k)
            Store<D>(dst + k * sizeof(D), k == 3 ? extra3 : D(0));
    }
}

// Positions, normals, colours and texture coordinates keep their counts or widen 3 to 4 and 2
// to 4; other shapes take the general loop.
template<class S, class D, class Convert>
void ConvertLoop(uint32_t count, const Channel& ch, Convert convert, D extra3)
{
    const int common = ch.sourceDimension < ch.destDimension ? ch.sourceDimension : ch.destDimension;
    // The key joins both counts, and eight exceeds any common count named in the cases, so these
    // keys cannot collide: 3 widened to 4 is 4 * 8 + 3 = 35. Because common is the smaller count,
    // narrowing 4 to 3 also lands in the 3 * 8 + 3 case, and the fourth source component is
    // dropped.
    switch (ch.destDimension * 8 + common)
    {
        case 4 * 8 + 4: ConvertComponents<4, 4, S>(count, ch, convert, extra3); break;
        case 4 * 8 + 3: ConvertComponents<3, 4, S>(count, ch, convert, extra3); break;
        case 4 * 8 + 2: ConvertComponents<2, 4, S>(count, ch, convert, extra3); break;
        case 3 * 8 + 3: ConvertComponents<3, 3, S>(count, ch, convert, extra3); break;
        case 2 * 8 + 2: ConvertComponents<2, 2, S>(count, ch, convert, extra3); break;
        default: ConvertComponents<0, 0, S>(count, ch, convert, extra3); break;
    }
}

// Integers keep their value as far as the destination's width holds it: widening zero- or
// sign-extends by the source's signedness, narrowing keeps the low bits.
template<class S>
bool ConvertIntegerFrom(uint32_t count, const Channel& ch, int destFormat)
{
    // The argument serves only to carry the destination type into the lambda.
    auto run = [&](auto zero) {
        using D = decltype(zero);
        // int64_t holds every value of the six integer types, so the only loss is in the final
        // cast: a uint16_t 300 becomes 44 as uint8_t, and an int8_t -1 becomes 65535 as uint16_t.
        // Added components are 0 here, for a position too.
        ConvertLoop<S, D>(count, ch, [](S s) { return D(int64_t(s)); }, D(0));
    };
    switch (destFormat)
    {
        case kVertexFormatUInt8: run(uint8_t()); return true;
        case kVertexFormatSInt8: run(int8_t()); return true;
        case kVertexFormatUInt16: run(uint16_t()); return true;
        case kVertexFormatSInt16: run(int16_t()); return true;
        case kVertexFormatUInt32: run(uint32_t()); return true;
        case kVertexFormatSInt32: run(int32_t()); return true;
        default: return false;
    }
}

// Returns false for a pair it has no loop for, before anything is written, so the caller can
// report it and the destination bytes stay as they were. Equal formats are not handled here; the
// caller sends them to CopySameFormat.
bool ConvertPair(uint32_t count, const Channel& ch, int from, int to, bool isPosition)
{
    // Every conversion goes in as a lambda of its own type, so each loop has it inline rather than
    // calling through a pointer per component.
    const float oneF = isPosition ? 1.0f : 0.0f;
    const uint16_t oneH = isPosition ? 0x3C00 : 0;
    const uint8_t oneU = isPosition ? 255 : 0;
    const int8_t oneS = isPosition ? 127 : 0;
    const bool toUNorm8 = to == kVertexFormatColor || to == kVertexFormatUNorm8;
    switch (from)
    {
        case kVertexFormatFloat:
            if (toUNorm8)
                ConvertLoop<float, uint8_t>(count, ch, [](float f) { return FloatToUNorm8(f); }, oneU);
            else if (to == kVertexFormatSNorm8)
                ConvertLoop<float, int8_t>(count, ch, [](float f) { return FloatToSNorm8(f); }, oneS);
            else if (to == kVertexFormatFloat16)
                ConvertLoop<float, uint16_t>(count, ch, [](float f) { return FloatToHalf(f); }, oneH);
            else
                return false;
            return true;
        case kVertexFormatFloat16:
            if (toUNorm8)
                ConvertLoop<uint16_t, uint8_t>(count, ch, [](uint16_t h) { return FloatToUNorm8(HalfToFloat(h)); }, oneU);
            else if (to == kVertexFormatSNorm8)
                ConvertLoop<uint16_t, int8_t>(count, ch, [](uint16_t h) { return FloatToSNorm8(HalfToFloat(h)); }, oneS);
            else if (to == kVertexFormatFloat)
                ConvertLoop<uint16_t, float>(count, ch, [](uint16_t h) { return HalfToFloat(h); }, oneF);
            else
                return false;
            return true;
        case kVertexFormatColor:
        case kVertexFormatUNorm8:
            if (to == kVertexFormatFloat16)
                ConvertLoop<uint8_t, uint16_t>(count, ch, [](uint8_t c) { return kHalfTables.unorm8[c]; }, oneH);
            else if (to == kVertexFormatFloat)
                ConvertLoop<uint8_t, float>(count, ch, [](uint8_t c) { return float(c) / 255.0f; }, oneF);
            else
                return false;
            return true;
        // The half path loads the code as uint8_t because it indexes the table, where a negative
        // index would read outside it. The float path loads int8_t because it needs the signed
        // value; its factor is 1/127.
        case kVertexFormatSNorm8:
            if (to == kVertexFormatFloat16)
                ConvertLoop<uint8_t, uint16_t>(count, ch, [](uint8_t c) { return kHalfTables.snorm8[c]; }, oneH);
            else if (to == kVertexFormatFloat)
                ConvertLoop<int8_t, float>(count, ch, [](int8_t c) { return float(c) * 0.007874016f; }, oneF);
            else
                return false;
            return true;
        case kVertexFormatUInt8: return ConvertIntegerFrom<uint8_t>(count, ch, to);
        case kVertexFormatSInt8: return ConvertIntegerFrom<int8_t>(count, ch, to);
        case kVertexFormatUInt16: return ConvertIntegerFrom<uint16_t>(count, ch, to);
        case kVertexFormatSInt16: return ConvertIntegerFrom<int16_t>(count, ch, to);
        case kVertexFormatUInt32: return ConvertIntegerFrom<uint32_t>(count, ch, to);
        case kVertexFormatSInt32: return ConvertIntegerFrom<int32_t>(count, ch, to);
        default: return false;
    }
}

// Copies the components both sides have and clears the bytes of the added destination ones,
// whichever channel it is. Three floats into four give copied = 12 and zeroed = 4. A component
// size of 0, which GetVertexFormatSize gives for an unknown format, makes both counts 0 and
// nothing is written.
void CopySameFormat(uint32_t count, const Channel& ch, int componentSize)
{
    const int common = ch.sourceDimension < ch.destDimension ? ch.sourceDimension : ch.destDimension;
    const size_t copied = size_t(common * componentSize);
    const size_t zeroed = size_t((ch.destDimension - common) * componentSize);
    const uint8_t* src = ch.source;
    uint8_t* dst = ch.dest;
    // Fixed-size moves for the common channel sizes, so the compiler emits plain loads and stores.
    auto loop = [&](auto size) {
        for (uint32_t v = 0; v < count; ++v, src += ch.sourceStride, dst += ch.destStride)
        {
            memcpy(dst, src, decltype(size)::value);
            memset(dst + decltype(size)::value, 0, zeroed);
        }
    };
    switch (copied)
    {
        case 4: loop(std::integral_constant<size_t, 4>()); break;
        case 8: loop(std::integral_constant<size_t, 8>()); break;
        case 12: loop(std::integral_constant<size_t, 12>()); break;
        case 16: loop(std::integral_constant<size_t, 16>()); break;
        default:
            for (uint32_t v = 0; v < count; ++v, src += ch.sourceStride, dst += ch.destStride)
            {
                memcpy(dst, src, copied);
                memset(dst + copied, 0, zeroed);
            }
    }
}

// Byte weights that miss 255 by rounding alone are nudged back to it: up from the first non-zero
// component, down from the last.
void FixByteWeights(uint32_t count, uint8_t* dest, uint32_t stride, int dimension)
{
    for (uint32_t v = 0; v < count; ++v, dest += stride)
    {
        int sum = 0;
        for (int k = 0; k < dimension; ++k)
            sum += dest[k];
        // The window grows with the dimension: for four weights, sums of 252 to 254 are raised and
        // 256 to 258 lowered. Sums further off, such as all zeros, are taken as they are. Weights
        // 0.5 and 0.5 become 128 and 128, sum 256, and are stored as 128 and 127.
        if (sum > 255 - dimension && sum < 255)
        {
            for (int k = 0; k < dimension && sum < 255; ++k)
                if (dest[k] != 0)
                {
                    ++dest[k];
                    ++sum;
                }
        }
        else if (sum > 255 && sum < 255 + dimension)
        {
            for (int k = dimension - 1; k >= 0 && sum > 255; --k)
                if (dest[k] != 0)
                {
                    --dest[k];
                    --sum;
                }
        }
    }
}

// Whole streams whose records and channels are the same on both sides move as one block.
uint32_t CopyIdenticalStreams(uint32_t count, uint32_t mask, const StreamInfo* sourceStreams, const VertexChannelsInfo& sourceChannels,
                              const uint8_t* sourceData, const StreamInfo* destStreams, const VertexChannelsInfo& destChannels, uint8_t* destData)
{
    // Collects the channels already moved; the caller removes them from its mask so that they are
    // not converted a second time.
    uint32_t done = 0;
    for (int s = 0; s < 4; ++s)
    {
        const StreamInfo& from = sourceStreams[s];
        const StreamInfo& to = destStreams[s];
        // A stream holding a channel outside the mask is not eligible, because a block copy would
        // also overwrite that channel in the destination. The streams' offsets may differ, since
        // each side's own offset is applied in the copy.
        if (from.stride == 0 || from.stride != to.stride || from.channelMask != to.channelMask || (from.channelMask & ~mask) != 0)
            continue;
        // Equal masks and strides are not enough: the channels could still sit at other offsets or
        // have other formats within the vertex, so their records are compared byte for byte.
        bool same = true;
        for (int c = 0; c < kShaderChannelCount && same; ++c)
            if ((from.channelMask & (1u << c)) != 0)
                same = memcmp(&sourceChannels.channels[c], &destChannels.channels[c], sizeof(ChannelInfo)) == 0;
        if (!same)
            continue;
        // The product is formed in size_t so that a large vertex count does not overflow 32 bits.
        // Being a memcpy, it needs source and destination that do not overlap.
        memcpy(destData + to.offset, sourceData + from.offset, size_t(count) * from.stride);
        done |= from.channelMask;
    }
    return done;
}
}

uint16_t UNorm8ToHalf(uint8_t code)
{
    return kHalfTables.unorm8[code];
}

// Takes the raw bits of the signed code: 0x81 stands for -127 and gives -1.0, which is 0xBC00.
uint16_t SNorm8ToHalf(uint8_t code)
{
    return kHalfTables.snorm8[code];
}

// Writes only the channels in the mask that are present on both sides; the destination bytes of
// others are left alone. Sizes are not checked, so both buffers must already fit vertexCount
// vertices of their layouts.
void ConvertVertexChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams, const VertexChannelsInfo& sourceChannels,
                           const uint8_t* sourceData, const StreamInfo* destStreams, const VertexChannelsInfo& destChannels, uint8_t* destData)
{
    if (vertexCount == 0 || sourceData == nullptr || destData == nullptr)
        return;
    channelMask &= ~CopyIdenticalStreams(vertexCount, channelMask, sourceStreams, sourceChannels, sourceData, destStreams, destChannels, destData);
    // The second condition ends the loop once no higher bit is left in the mask, at once if the
    // block copies took every channel.
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= channelMask; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& from = sourceChannels.channels[c];
        const ChannelInfo& to = destChannels.channels[c];
        if (!from.IsPresent() || !to.IsPresent())
            continue;
        // Masking the stream number with 3 keeps the index inside the four stream records.
        const StreamInfo& fromStream = sourceStreams[from.stream & 3];
        const StreamInfo& toStream = destStreams[to.stream & 3];
        // A channel starts at its stream's offset in the block plus its own offset inside the
        // vertex.
        const Channel ch{sourceData + fromStream.offset + from.offset, fromStream.stride, destData + toStream.offset + to.offset,
                         toStream.stride, from.GetDimension(), to.GetDimension()};
        if (from.format == to.format)
            CopySameFormat(vertexCount, ch, GetVertexFormatSize(from.format));
        else if (!ConvertPair(vertexCount, ch, from.format, to.format, c == kShaderChannelVertex))
        {
            ErrorString(Format("Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)", int(from.format), int(to.format),
                               from.GetDimension(), to.GetDimension())
                            .c_str());
            // An unsupported channel is reported and skipped; the remaining ones are still
            // converted.
            continue;
        }
        // Rounding each weight on its own can shift the sum, so it is corrected after the write.
        // This also runs when the source was already UNorm8 and was copied channel by channel, but
        // not for weights moved in a whole stream.
        if (c == kShaderChannelBlendWeight && to.format == kVertexFormatUNorm8)
            FixByteWeights(vertexCount, ch.dest, ch.destStride, ch.destDimension);
    }
}

namespace
{
// Bit d - 1 of a format's caps entry stands for dimension d: an entry of binary 1010 allows 2 and
// 4 components. Float counts as supported at any dimension, which gives the fallback search a sure
// end. The range test keeps the shift within 32 bits; format must be a valid table index.
bool IsDimensionSupported(const GraphicsCaps& caps, int format, int dimension)
{
    return format == kVertexFormatFloat || (dimension >= 1 && dimension <= 32 && (caps.vertexFormatDims[format] >> (dimension - 1)) & 1u);
}

// The next wider format to try. Integers stay integers of the same signedness, while normalized
// and half formats end at float. Float and the 32-bit integers have nothing wider and give -1.
int FallbackFormat(int format)
{
    switch (format)
    {
        case kVertexFormatUInt8: return kVertexFormatUInt16;
        case kVertexFormatSInt8: return kVertexFormatSInt16;
        case kVertexFormatUInt16: return kVertexFormatUInt32;
        case kVertexFormatSInt16: return kVertexFormatSInt32;
        case kVertexFormatUNorm8:
        case kVertexFormatSNorm8: return kVertexFormatFloat16;
        case kVertexFormatFloat16:
        case kVertexFormatColor:
        case kVertexFormatUNorm16:
        case kVertexFormatSNorm16: return kVertexFormatFloat;
        default: return -1;
    }
}
}

// Fills all fourteen entries of formats, altering only those of present channels, and overwrites
// changedChannels with the mask of those that differ from the data. A mask of 0 means the data can
// be used in its present formats.
void GetDeviceSupportedChannelFormats(const GraphicsCaps& caps, const VertexData& data, ChannelFormat formats[kShaderChannelCount],
                                      uint32_t& changedChannels)
{
    data.GetChannelFormats(formats);
    changedChannels = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        // An unknown format is left as it is, since it would index past the caps table.
        if (!data.HasChannel(c) || formats[c].format >= kVertexFormatCount)
            continue;
        int format = formats[c].format;
        int dimension = formats[c].dimension;
        while (!IsDimensionSupported(caps, format, dimension))
        {
            // One more component is preferred to a wider format. Three halves, where only 2 and 4
            // are allowed, become four halves. Only the next dimension is tried, so two components
            // do not jump to four.
            if (dimension <= 3 && IsDimensionSupported(caps, format, dimension + 1))
            {
                ++dimension;
                continue;
            }
            const int fallback = FallbackFormat(format);
            // No wider format is left, so the channel keeps the last one tried.
            if (fallback < 0)
                break;
            format = fallback;
            // A normal widened to four components for a narrow format goes back to three as floats.
            if (format == kVertexFormatFloat && c == kShaderChannelNormal && dimension > 3)
                dimension = 3;
        }
        if (format != formats[c].format || dimension != formats[c].dimension)
        {
            formats[c] = ChannelFormat{uint8_t(format), uint8_t(dimension)};
            changedChannels |= 1u << c;
        }
    }
    // Blend indices mark skinned data. Unless the caps allow other formats for it, position,
    // normal and tangent are forced to 3, 3 and 4 floats, overriding the choice made above. This
    // must follow the loop, which could otherwise leave a narrower format in place.
    if (data.HasChannel(kShaderChannelBlendIndices) && !caps.skinnedMeshesKeepNonFloatVertices)
    {
        static const uint8_t kDimensions[3] = {3, 3, 4};
        for (int c = 0; c < 3; ++c)
        {
            if (!data.HasChannel(c))
                continue;
            const ChannelFormat wanted{kVertexFormatFloat, kDimensions[c]};
            if (!(formats[c] == wanted))
            {
                formats[c] = wanted;
                changedChannels |= 1u << c;
            }
        }
    }
}

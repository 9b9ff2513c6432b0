// Vertex format conversion: the numbers of every supported pair, what fills extra components, the
// unsupported-pair error, the byte blend-weight fix, the half-float rules and tables, and the
// choice of formats a device reads.
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// One channel of one vertex, alone in stream 0 on each side.
struct Single
{
    StreamInfo streams[4];
    VertexChannelsInfo channels;

    // Describes one tightly packed vertex: the channel sits at offset 0 of stream 0, and the
    // stride is exactly its size. Three floats, for example, give a stride of 12. The initializer
    // order is stream, offset, format, dimension.
    Single(int channel, int format, int dimension)
    {
        channels.channels[channel] = ChannelInfo{0, 0, uint8_t(format), uint8_t(dimension)};
        // The stream's mask has one bit per channel number, the same numbering as the mask that
        // ConvertOne passes to the converter.
        streams[0].channelMask = 1u << channel;
        streams[0].stride = uint8_t(GetVertexFormatSize(format) * dimension);
    }
};

// Values as the format stores them: floats, halves given as floats, normalized and integer codes.
std::vector<uint8_t> Encode(int format, const std::vector<double>& values)
{
    // Normalized formats take their raw codes here, not values from 0 to 1: full white in UNorm8
    // is written as 255.
    std::vector<uint8_t> bytes;
    for (double v : values)
    {
        uint8_t b[4] = {};
        switch (format)
        {
            case kVertexFormatFloat: { const float f = float(v); memcpy(b, &f, 4); break; }
            // Halves go through the library's own FloatToHalf, and Decode uses HalfToFloat. The
            // rounding itself is therefore pinned by comparing raw bits in
            // FloatToHalfFollowsTheRoundingRule.
            case kVertexFormatFloat16: { const uint16_t h = FloatToHalf(float(v)); memcpy(b, &h, 2); break; }
            // Going through int64_t lets one path serve signed and unsigned codes of all widths:
            // -1 yields FF bytes, and 0xFFFFFFFE keeps its bits although it doesn't fit an
            // int32_t.
            default: { const int64_t i = int64_t(v); memcpy(b, &i, 4); break; } // little-endian low bytes
        }
        // The scratch array is always four bytes, but only the format's own size is appended, so
        // components end up tightly packed as Single's stride expects.
        bytes.insert(bytes.end(), b, b + GetVertexFormatSize(format));
    }
    return bytes;
}

// The counterpart of Encode: it returns the stored codes, so a UNorm8 of 1.0 comes back as 255.
// Expected values in the tests must be written in those units.
std::vector<double> Decode(int format, const uint8_t* bytes, int dimension)
{
    std::vector<double> values;
    for (int k = 0; k < dimension; ++k)
    {
        // Components may start at addresses unsuited to their type, which is why the wider ones
        // are read with memcpy and not through a cast pointer.
        const uint8_t* at = bytes + k * GetVertexFormatSize(format);
        switch (format)
        {
            case kVertexFormatFloat: { float f; memcpy(&f, at, 4); values.push_back(f); break; }
            case kVertexFormatFloat16: { uint16_t h; memcpy(&h, at, 2); values.push_back(HalfToFloat(h)); break; }
            case kVertexFormatSNorm8:
            // The cast restores the sign of the byte: 0x81 reads as -127 and not 129.
            case kVertexFormatSInt8: values.push_back(int8_t(at[0])); break;
            case kVertexFormatSInt16: { int16_t i; memcpy(&i, at, 2); values.push_back(i); break; }
            case kVertexFormatSInt32: { int32_t i; memcpy(&i, at, 4); values.push_back(i); break; }
            case kVertexFormatUInt16: { uint16_t i; memcpy(&i, at, 2); values.push_back(i); break; }
            case kVertexFormatUInt32: { uint32_t i; memcpy(&i, at, 4); values.push_back(i); break; }
            // Reads one unsigned byte, which suits UNorm8, Color and UInt8. 16-bit normalized
            // codes that come this way must fit their low byte, as the 1 and 2 of the last pair
            // case do.
            default: values.push_back(at[0]); break;
        }
    }
    return values;
}

// Converts one vertex of one channel; the destination starts filled with 0xAB.
std::vector<uint8_t> ConvertOne(int channel, int from, const std::vector<uint8_t>& source, int fromDimension, int to, int toDimension)
{
    // Both sides describe the same channel, so only format and dimension differ. The channel still
    // matters, because it decides the fill of a fourth component and whether blend weights are
    // nudged.
    const Single src(channel, from, fromDimension);
    const Single dst(channel, to, toDimension);
    // The 0xAB fill makes untouched bytes recognizable. The unsupported-pair test relies on it to
    // prove that nothing was written.
    std::vector<uint8_t> out(size_t(GetVertexFormatSize(to) * toDimension), 0xAB);
    ConvertVertexChannels(1, 1u << channel, src.streams, src.channels, source.data(), dst.streams, dst.channels, out.data());
    return out;
}

struct PairCase
{
    int channel;
    int from;
    // The number of values is also the source dimension, so a row with two values describes a
    // two-component channel.
    std::vector<double> source;
    int to;
    int toDimension;
    // Holds toDimension entries in the destination's stored units, including the filled
    // components.
    std::vector<double> expected;
};

TEST(VertexFormatConversion, SupportedPairsGiveThePairRules)
{
    constexpr int P = kShaderChannelVertex, N = kShaderChannelNormal, C = kShaderChannelColor, T = kShaderChannelTexCoord0;
    // Worked rows: 0.5 x 255 + 0.5 is 128, and 0.998 gives 254.99, hence 254. For negatives the
    // rows expect rounding down after the 0.5 is added: -0.4 x 127 + 0.5 is -50.3 and becomes -51,
    // while -0.5 gives exactly -63. NaN becomes 0. The filled w of 1 appears as 255 in UNorm8 and
    // 127 in SNorm8, but integer pairs fill 0 even for positions. SNorm8 code -128 is not clamped
    // to -1: it reads as -128 / 127.
    const PairCase cases[] = {
        // floats to 8-bit normalized: clamp, x 255 or x 127, + 0.5, truncate (round half up)
        {C, kVertexFormatFloat, {0.5, 1.5, -1, 0.2}, kVertexFormatUNorm8, 4, {128, 255, 0, 51}},
        {C, kVertexFormatFloat, {0.5, 0.998, NAN, 0}, kVertexFormatColor, 4, {128, 254, 0, 0}},
        {N, kVertexFormatFloat, {0.5, -0.5, -2, 0.4}, kVertexFormatSNorm8, 4, {64, -63, -127, 51}},
        {N, kVertexFormatFloat, {-0.4, -0.002, 1, 0}, kVertexFormatSNorm8, 3, {-51, 0, 127}},
        // extra components: w = 1 for positions, 0 otherwise, encoded in the destination
        {P, kVertexFormatFloat, {1, 2, 3}, kVertexFormatFloat16, 4, {1, 2, 3, 1}},
        {N, kVertexFormatFloat, {1, 2, 3}, kVertexFormatFloat16, 4, {1, 2, 3, 0}},
        {P, kVertexFormatFloat, {0.25, 1}, kVertexFormatUNorm8, 4, {64, 255, 0, 255}},
        {P, kVertexFormatFloat, {-1}, kVertexFormatSNorm8, 4, {-127, 0, 0, 127}},
        {P, kVertexFormatFloat16, {2, 3}, kVertexFormatFloat, 4, {2, 3, 0, 1}},
        {P, kVertexFormatUNorm8, {255}, kVertexFormatFloat16, 4, {1, 0, 0, 1}},
        {P, kVertexFormatUInt8, {7, 8, 9}, kVertexFormatUInt16, 4, {7, 8, 9, 0}},
        // fewer destination components: the first ones
        {T, kVertexFormatFloat, {0.5, 0.25, 9}, kVertexFormatFloat16, 2, {0.5, 0.25}},
        // halves
        {C, kVertexFormatFloat16, {0.5, 1, -3, 0}, kVertexFormatUNorm8, 4, {128, 255, 0, 0}},
        {N, kVertexFormatFloat16, {-0.5, 0.5, 1, -1}, kVertexFormatSNorm8, 4, {-63, 64, 127, -127}},
        {T, kVertexFormatFloat16, {-0.000060975552, 65504}, kVertexFormatFloat, 2, {-0.000060975552, 65504}},
        // 8-bit normalized to floats
        {C, kVertexFormatColor, {0, 51, 255, 128}, kVertexFormatFloat, 4, {0, 0.2, 1, 128.0 / 255}},
        {N, kVertexFormatSNorm8, {-128, 127, -1}, kVertexFormatFloat, 3, {-1.007874, 1, -0.007874016}},
        {N, kVertexFormatSNorm8, {-128, 127}, kVertexFormatFloat16, 2, {-1.0078125, 1}},
        // integers: copies, zero and sign extension, low bits
        {T, kVertexFormatUInt8, {200, 1}, kVertexFormatSInt8, 2, {-56, 1}},
        {T, kVertexFormatSInt8, {-1, 5}, kVertexFormatUInt8, 2, {255, 5}},
        {T, kVertexFormatUInt8, {255}, kVertexFormatSInt32, 1, {255}},
        {T, kVertexFormatSInt8, {-1, -128}, kVertexFormatUInt16, 2, {0xFFFF, 0xFF80}},
        {T, kVertexFormatSInt8, {-3}, kVertexFormatSInt32, 1, {-3}},
        {T, kVertexFormatUInt16, {0x1234, 0xFFFF}, kVertexFormatUInt8, 2, {0x34, 0xFF}},
        {T, kVertexFormatUInt16, {0xFFFF}, kVertexFormatSInt16, 1, {-1}},
        {T, kVertexFormatUInt16, {0xFFFF}, kVertexFormatSInt32, 1, {0xFFFF}},
        {T, kVertexFormatSInt16, {-2}, kVertexFormatUInt32, 1, {0xFFFFFFFE}},
        {T, kVertexFormatSInt16, {-2}, kVertexFormatSInt8, 1, {-2}},
        {T, kVertexFormatSInt16, {-2}, kVertexFormatUInt16, 1, {0xFFFE}},
        {T, kVertexFormatUInt32, {0x12345678}, kVertexFormatSInt16, 1, {0x5678}},
        {T, kVertexFormatSInt32, {-5}, kVertexFormatUInt32, 1, {0xFFFFFFFB}},
        {T, kVertexFormatSInt32, {-5}, kVertexFormatUInt8, 1, {251}},
        {T, kVertexFormatUInt32, {0x80000000}, kVertexFormatSInt32, 1, {-2147483648.0}},
        // the same format: copied, extra components zero, even a position's fourth
        {P, kVertexFormatFloat, {1, 2}, kVertexFormatFloat, 4, {1, 2, 0, 0}},
        {C, kVertexFormatUNorm16, {1, 2, 3, 4}, kVertexFormatUNorm16, 2, {1, 2}},
    };
    for (const PairCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.from << " to " << c.to << ", channel " << c.channel << ", first " << c.source[0]);
        LogCapture log;
        const std::vector<uint8_t> out = ConvertOne(c.channel, c.from, Encode(c.from, c.source), int(c.source.size()), c.to, c.toDimension);
        // An empty log is what shows that the pair took a supported path, since an unsupported one
        // reports itself.
        EXPECT_EQ(log.Text(), "");
        const std::vector<double> values = Decode(c.to, out.data(), c.toDimension);
        // A fatal check, because the loop below indexes both vectors together. A row with the
        // wrong number of expected values ends the test here.
        ASSERT_EQ(values.size(), c.expected.size());
        // The margin is relative with a small absolute part, since decimals such as 0.2 have no
        // exact float. For a code of 65535 it is about 0.066, so 8-bit and 16-bit codes must still
        // match exactly.
        for (size_t k = 0; k < values.size(); ++k)
            EXPECT_NEAR(values[k], c.expected[k], std::fabs(c.expected[k]) * 1e-6 + 1e-9) << "component " << k;
    }
}

TEST(VertexFormatConversion, UnsupportedPairsLogAndLeaveTheDestination)
{
    struct Case
    {
        int from, fromDimension, to, toDimension;
    };
    // Formats of equal size are not interchangeable: UNorm8 and Color are refused in both
    // directions. The other rows cover the 16-bit normalized formats against floats, and floats or
    // halves against integers in either direction.
    const Case cases[] = {
        {kVertexFormatUNorm8, 4, kVertexFormatColor, 4}, {kVertexFormatColor, 4, kVertexFormatUNorm8, 4}, {kVertexFormatUNorm8, 4, kVertexFormatSNorm8, 4},
        {kVertexFormatSNorm8, 2, kVertexFormatUNorm8, 2}, {kVertexFormatFloat, 3, kVertexFormatUNorm16, 4}, {kVertexFormatSNorm16, 2, kVertexFormatFloat, 2},
        {kVertexFormatFloat, 2, kVertexFormatUInt8, 2},  {kVertexFormatUInt16, 2, kVertexFormatFloat, 2}, {kVertexFormatFloat16, 2, kVertexFormatSInt16, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        LogCapture log;
        const std::vector<uint8_t> source(size_t(GetVertexFormatSize(c.from) * c.fromDimension), 0x11);
        const std::vector<uint8_t> out = ConvertOne(kShaderChannelTexCoord0, c.from, source, c.fromDimension, c.to, c.toDimension);
        // The whole log is compared, so the message must appear exactly once, with the numeric
        // format values and both dimensions.
        EXPECT_EQ(log.Text(), "Unsupported conversion of vertex data (format " + std::to_string(c.from) + " to " + std::to_string(c.to) +
                                  ", dimensions " + std::to_string(c.fromDimension) + " to " + std::to_string(c.toDimension) + ")\n");
        // The destination must still hold the fill from ConvertOne, which means the pair is
        // rejected before any byte is stored.
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xAB));
    }
}

// Rounding each weight separately can move the sum a little off 255. The cases fix which weights
// absorb the difference, and that sums far from 255 are left alone.
TEST(VertexFormatConversion, ByteBlendWeightsAreNudgedToSum255)
{
    struct Case
    {
        std::vector<double> weights;
        std::vector<double> expected;
    };
    // In the third row 0.3 rounds to 77 and 0.1 to 26, a sum of 257. One step comes off the last
    // weight, giving 25, and the next off the weight before it, giving 76. In the fourth row 126 +
    // 126 + 2 is 254, so the first weight becomes 127. Zero weights stay zero, so no unused bone
    // gains influence.
    const Case cases[] = {
        {{0.5, 0.5, 0, 0}, {128, 127, 0, 0}},         // 256: the last non-zero goes down
        {{0.25, 0.25, 0.25, 0.25}, {64, 64, 64, 63}},  // 256
        {{0.3, 0.3, 0.3, 0.1}, {77, 77, 76, 25}},      // 257: two steps from the last
        {{0.496, 0.496, 0.008, 0}, {127, 126, 2, 0}},  // 254: the first non-zero goes up
        {{1, 0, 0, 0}, {255, 0, 0, 0}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},                  // far from 255: left
        {{1, 1, 0, 0}, {255, 255, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weights[0]);
        const std::vector<uint8_t> out = ConvertOne(kShaderChannelBlendWeight, kVertexFormatFloat, Encode(kVertexFormatFloat, c.weights), 4,
                                                    kVertexFormatUNorm8, 4);
        // Decoded codes are whole numbers, so exact comparison of doubles works here.
        EXPECT_EQ(Decode(kVertexFormatUNorm8, out.data(), 4), c.expected);
    }
    // Only blend weights are nudged.
    const std::vector<uint8_t> normal =
        ConvertOne(kShaderChannelNormal, kVertexFormatFloat, Encode(kVertexFormatFloat, {0.5, 0.5, 0, 0}), 4, kVertexFormatUNorm8, 4);
    // The same inputs as the first case give 128 + 128 = 256 on a normal, and both stay as
    // rounded.
    EXPECT_EQ(Decode(kVertexFormatUNorm8, normal.data(), 4), (std::vector<double>{128, 128, 0, 0}));
}

TEST(VertexFormatConversion, FloatToHalfFollowsTheRoundingRule)
{
    struct Case
    {
        // Inputs are given as bits because several of them, such as NaN payloads and the value
        // just below a tie, are hard to write as literals.
        uint32_t floatBits;
        uint16_t half;
    };
    // A half keeps 10 of the float's 23 mantissa bits, so bit 12 alone, as in 0x3F801000, is an
    // exact tie. Rounding to even would give 0x3C00; the rule here gives 0x3C01. For NaNs the
    // payload is shifted right by 13 and 0x100 is set: 0x7FC00000 leaves 0x200, and 0x7C00 + 0x200
    // + 0x100 is 0x7F00. Without that extra bit 0x7F800001 would turn into infinity.
    const Case cases[] = {
        {0x3F800000, 0x3C00},             // 1
        {0x3F801000, 0x3C01},             // 1 + 2^-11, a tie: away from zero
        {0x477FF000, 0x7C00},             // 65520 overflows to infinity
        {0x477FEFFF, 0x7BFF},             // just below stays the largest half
        {0x33000000, 0x0001},             // 2^-25 rounds up to the smallest denormal
        {0x32FFFFFF, 0x0000},             // below 2^-25: zero
        {0x33C00000, 0x0002},             // 3 x 2^-25, a tie
        {0x38800000, 0x0400},             // 2^-14, the smallest normal
        {0x80000000, 0x8000},             // -0
        {0xC0000000, 0xC000},             // -2
        {0x7F800000, 0x7C00},             // infinity
        {0xFF800000, 0xFC00},             // -infinity
        {0x7FC00000, 0x7F00},             // a quiet NaN keeps its top payload bit, with 0x100
        {0x7F800001, 0x7D00},             // a NaN whose payload shifts out stays a NaN
        {0xFFC00000, 0xFF00},
    };
    for (const Case& c : cases)
    {
        float value;
        memcpy(&value, &c.floatBits, 4);
        // The float is handed over as bytes without arithmetic, so a NaN's payload reaches the
        // converter unchanged.
        const std::vector<uint8_t> source(reinterpret_cast<const uint8_t*>(&value), reinterpret_cast<const uint8_t*>(&value) + 4);
        const std::vector<uint8_t> out = ConvertOne(kShaderChannelTexCoord0, kVertexFormatFloat, source, 1, kVertexFormatFloat16, 1);
        uint16_t half;
        memcpy(&half, out.data(), 2);
        // Bits are compared, not values: a NaN never equals itself, and -0 would pass for 0.
        EXPECT_EQ(half, c.half) << std::hex << c.floatBits;
    }
}

TEST(VertexFormatConversion, TheHalfTablesHoldTheRulesEntries)
{
    // The exponent table: a base and a shift per float exponent byte.
    for (int e = 0; e < 256; ++e)
    {
        // The unbiased exponent: e = 127 gives 0, the range from 1 up to 2.
        const int x = e - 127;
        // The base is twice the half's bits, leaving a low bit to round on. For 1.0, x = 0 gives
        // 15 x 2048 = 0x7800, twice 0x3C00, and a shift of 12 keeps 11 mantissa bits, one more
        // than a half holds. At x = -25 the base is 1, which is why 2^-25 can still round up to
        // the smallest denormal. A shift of 24 discards the whole mantissa, so overflow becomes a
        // clean infinity, while e = 255 keeps 12 to preserve NaN payloads.
        uint32_t base, shift;
        if (x < -25)
            base = 0, shift = 24;
        else if (x <= -15)
            base = 1024u >> (-15 - x), shift = uint32_t(-2 - x);
        else if (x <= 15)
            base = uint32_t(x + 15) * 2048u, shift = 12;
        else
            base = 0xF800, shift = e == 255 ? 12 : 24;
        // Each entry packs the base in its low 16 bits and the shift in the 8 bits above.
        EXPECT_EQ(g_FloatToHalfTable.entries[e] & 0xFFFF, base) << e;
        EXPECT_EQ((g_FloatToHalfTable.entries[e] >> 16) & 0xFF, shift) << e;
    }
    // The 8-bit normalized tables: no half lies nearer to the code's value.
    for (int c = 0; c < 256; ++c)
    {
        const double unorm = c / 255.0;
        // The code is reinterpreted as signed first, so 0x80 stands for -128 / 127, slightly below
        // -1.
        const double snorm = int8_t(uint8_t(c)) / 127.0;
        for (const auto& [half, exact] : {std::pair{UNorm8ToHalf(uint8_t(c)), unorm}, std::pair{SNorm8ToHalf(uint8_t(c)), snorm}})
        {
            const double error = std::fabs(HalfToFloat(half) - exact);
            for (int step : {-1, 1})
            {
                // Stepping the magnitude bits by one reaches the adjacent half even across an
                // exponent boundary: 0x3BFF + 1 is 0x3C00. The sign bit is kept aside so that the
                // step is away from or toward zero.
                const uint16_t neighbour = uint16_t((half & 0x7FFF) + step) | (half & 0x8000);
                // Zero has no smaller magnitude, and the step down would wrap to a NaN pattern.
                if ((half & 0x7FFF) == 0 && step < 0)
                    continue;
                // Equality is allowed, so a tie between two halves may be resolved either way.
                EXPECT_LE(error, std::fabs(HalfToFloat(neighbour) - exact)) << c;
            }
        }
    }
    // Halves just above 1 are 1/1024 apart, so -128 / 127 = -1.007874 lands on -(1 + 8/1024).
    EXPECT_EQ(HalfToFloat(SNorm8ToHalf(0x80)), -1.0078125f);
    EXPECT_EQ(UNorm8ToHalf(255), 0x3C00);
}

TEST(VertexFormatConversion, ManyVerticesInStridedLayoutsAndIdenticalStreams)
{
    // Source: position (3 floats) and colour (4 floats) interleaved; destination: half positions
    // and byte colours interleaved, plus UV0 in a second stream the same on both sides.
    VertexChannelsInfo from, to;
    // Three floats take 12 bytes and put the colour at offset 12; its four floats complete the
    // 28-byte stride.
    from.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    from.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatFloat, 4};
    from.channels[kShaderChannelTexCoord0] = ChannelInfo{1, 0, kVertexFormatFloat, 2};
    // The position grows to four halves, 8 bytes, and four colour bytes follow, for a stride of
    // 12. The added fourth component must be filled with 1.
    to.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat16, 4};
    to.channels[kShaderChannelColor] = ChannelInfo{0, 8, kVertexFormatUNorm8, 4};
    to.channels[kShaderChannelTexCoord0] = from.channels[kShaderChannelTexCoord0];
    constexpr uint32_t kCount = 37;
    // Mask 0x9 covers position and colour, 0x10 covers UV0. 37 vertices of 28 bytes end at 1036,
    // and of 12 bytes at 444, so the second streams at 1040 and 448 start just past the first. A
    // change of kCount or of a stride must move these offsets too.
    StreamInfo fromStreams[4] = {{0x9, 0, 0, 28, 0}, {0x10, 1040, 0, 8, 0}};
    StreamInfo toStreams[4] = {{0x9, 0, 0, 12, 0}, {0x10, 448, 0, 8, 0}};
    std::vector<uint8_t> source(1040 + kCount * 8);
    for (uint32_t v = 0; v < kCount; ++v)
    {
        // Positions are whole or half numbers up to 36, which halves represent exactly, so they
        // can be compared without a margin. The colour ramps run from 0 to 1 because the last v is
        // 36.
        const float values[7] = {float(v), -float(v) / 2, 0.5f, v / 36.0f, 1 - v / 36.0f, 0.5f, 1};
        memcpy(source.data() + v * 28, values, sizeof(values));
        const float uv[2] = {float(v) * 3, 7};
        memcpy(source.data() + 1040 + v * 8, uv, 8);
    }
    std::vector<uint8_t> dest(448 + kCount * 8, 0xCD);
    ConvertVertexChannels(kCount, 0x19, fromStreams, from, source.data(), toStreams, to, dest.data());
    for (uint32_t v = 0; v < kCount; ++v)
    {
        const std::vector<double> position = Decode(kVertexFormatFloat16, dest.data() + v * 12, 4);
        EXPECT_EQ(position, (std::vector<double>{double(v), -double(v) / 2, 0.5, 1})) << v;
        const std::vector<double> color = Decode(kVertexFormatUNorm8, dest.data() + v * 12 + 8, 4);
        // Repeats the rounding rule in float arithmetic: v = 18 gives 0.5 x 255 + 0.5 = 128, and v
        // = 36 gives 255.
        EXPECT_EQ(color[0], double(uint8_t(v / 36.0f * 255 + 0.5f))) << v;
        EXPECT_EQ(color[3], 255.0);
        // UV0 has the same format and stride on both sides, so its bytes must arrive unchanged at
        // the new stream offset.
        EXPECT_EQ(memcmp(dest.data() + 448 + v * 8, source.data() + 1040 + v * 8, 8), 0) << v;
    }
}

struct FormatChoiceCase
{
    const char* name;
    int channel;
    ChannelFormat stored;
    ChannelFormat chosen;
    // Bit d - 1 allows d components: 10 is binary 1010 and allows two or four halves, 2 allows
    // two, and 0 allows none.
    uint32_t halfMask;
};

TEST(VertexFormatConversion, DeviceFormatsAreChosenFromTheDimensionMasks)
{
    // The rows show the order of preference: keep the stored layout, else widen it in the same
    // format, else move to a larger format. Three halves become four under mask 10, but three
    // floats under mask 2. A normal that falls back to floats also drops its fourth component.
    const FormatChoiceCase cases[] = {
        {"floats always", kShaderChannelTexCoord0, {kVertexFormatFloat, 3}, {kVertexFormatFloat, 3}, 10},
        {"three halves widen to four", kShaderChannelTexCoord0, {kVertexFormatFloat16, 3}, {kVertexFormatFloat16, 4}, 10},
        {"two halves are read", kShaderChannelTexCoord0, {kVertexFormatFloat16, 2}, {kVertexFormatFloat16, 2}, 10},
        {"three halves without four become floats", kShaderChannelTexCoord0, {kVertexFormatFloat16, 3}, {kVertexFormatFloat, 3}, 2},
        {"halves without support become floats", kShaderChannelTexCoord0, {kVertexFormatFloat16, 2}, {kVertexFormatFloat, 2}, 0},
        {"a four-half normal becomes three floats", kShaderChannelNormal, {kVertexFormatFloat16, 4}, {kVertexFormatFloat, 3}, 0},
        {"three bytes widen", kShaderChannelNormal, {kVertexFormatUNorm8, 3}, {kVertexFormatUNorm8, 4}, 10},
        {"two signed bytes become halves", kShaderChannelTexCoord0, {kVertexFormatSNorm8, 2}, {kVertexFormatFloat16, 2}, 10},
        {"one byte integer becomes two shorts", kShaderChannelTexCoord1, {kVertexFormatUInt8, 1}, {kVertexFormatUInt16, 2}, 10},
        {"three signed bytes widen", kShaderChannelTexCoord1, {kVertexFormatSInt8, 3}, {kVertexFormatSInt8, 4}, 10},
        {"two colour bytes are read", kShaderChannelColor, {kVertexFormatColor, 2}, {kVertexFormatColor, 2}, 10},
        {"two unsigned bytes become halves", kShaderChannelTexCoord0, {kVertexFormatUNorm8, 2}, {kVertexFormatFloat16, 2}, 10},
        {"32-bit integers are read", kShaderChannelBlendIndices, {kVertexFormatUInt32, 4}, {kVertexFormatUInt32, 4}, 10},
        {"unorm shorts of three widen", kShaderChannelTexCoord0, {kVertexFormatUNorm16, 3}, {kVertexFormatUNorm16, 4}, 10},
    };
    for (const FormatChoiceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphicsCaps caps;
        // Only the half-float mask is overridden; the other formats are judged by the masks a
        // default GraphicsCaps carries.
        caps.vertexFormatDims[kVertexFormatFloat16] = c.halfMask;
        ChannelFormat formats[kShaderChannelCount];
        memcpy(formats, kDefaultChannelFormats, sizeof(formats));
        formats[c.channel] = c.stored;
        VertexData data;
        data.Resize(2, kShaderChannelsPositionNormalTangent | (1u << c.channel), 0, kVertexStreamsLayoutSingleStream, formats);
        ChannelFormat chosen[kShaderChannelCount];
        // Starts with bits set so that a call which changes nothing must still write 0 to pass.
        uint32_t changed = 0xFFFF;
        GetDeviceSupportedChannelFormats(caps, data, chosen, changed);
        EXPECT_EQ(chosen[c.channel].format, c.chosen.format);
        EXPECT_EQ(chosen[c.channel].dimension, c.chosen.dimension);
        // The mask carries a channel's bit when its format or its dimension differs from the
        // stored one, so widening alone counts as a change.
        EXPECT_EQ(changed, c.chosen == c.stored ? 0u : 1u << c.channel);
        for (int other = 0; other < kShaderChannelCount; ++other)
        {
            if (other != c.channel)
            {
                // The choice for one channel must not disturb the rest: present channels keep
                // their format, and absent ones come back as a default ChannelFormat.
                EXPECT_EQ(chosen[other], (data.HasChannel(other) ? formats[other] : ChannelFormat{}));
            }
        }
    }
}

TEST(VertexFormatConversion, SkinnedGeometryIsFloatUnlessTheDeviceAllowsOtherwise)
{
    ChannelFormat formats[kShaderChannelCount];
    memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    formats[kShaderChannelVertex] = {kVertexFormatFloat16, 4};
    formats[kShaderChannelNormal] = {kVertexFormatSNorm8, 4};
    VertexData data;
    // Position and normal are the two channels with non-float formats here. The 0x3000 bits add
    // the skinning channels, which keep their default formats; the tangent is left out on purpose
    // for the last check.
    data.Resize(1, 0x1 | 0x2 | 0x3000, 0, kVertexStreamsLayoutSingleStream, formats);
    for (bool allowed : {false, true})
    {
        SCOPED_TRACE(allowed);
        GraphicsCaps caps;
        caps.skinnedMeshesKeepNonFloatVertices = allowed;
        ChannelFormat chosen[kShaderChannelCount];
        uint32_t changed = 0;
        GetDeviceSupportedChannelFormats(caps, data, chosen, changed);
        // 0x3 is the position and normal bits; the skinning channels must not be reported as
        // changed.
        EXPECT_EQ(changed, allowed ? 0u : 0x3u);
        // Without permission, the four halves become three floats, so the padding component is
        // dropped along with the format.
        EXPECT_EQ(chosen[kShaderChannelVertex], (allowed ? formats[kShaderChannelVertex] : ChannelFormat{kVertexFormatFloat, 3}));
        EXPECT_EQ(chosen[kShaderChannelNormal], (allowed ? formats[kShaderChannelNormal] : ChannelFormat{kVertexFormatFloat, 3}));
        // A channel that the data lacks must stay at dimension 0 in both modes, although its entry
        // in formats was filled in.
        EXPECT_FALSE(chosen[kShaderChannelTangent].dimension != 0);
    }
}
}

// Vertex format conversion over 100,000 vertices between interleaved layouts: float positions to
// four half floats and float colours to bytes against a plain loop over the same strided addresses
// with the mesh library's half quantizer and the same clamp, x 255, + 0.5 for the colours; and a
// same-format copy between equal layouts against one memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"

namespace
{
constexpr uint32_t kVertices = 100000;
// One bit per channel; it serves both as the stream's channel set and as the set of channels to
// convert.
constexpr uint32_t kMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
constexpr uint32_t kSourceStride = 28; // 3 floats of position, 4 floats of colour
constexpr uint32_t kDestStride = 12;   // 4 halves of position, 4 colour bytes

struct Layout
{
    // InterleavedLayout fills in entry 0 only, as both channels live in that stream.
    StreamInfo streams[4];
    VertexChannelsInfo channels;
};

// Position then colour, interleaved in stream 0.
Layout InterleavedLayout(ChannelInfo position, ChannelInfo color, uint8_t stride)
{
    Layout layout;
    layout.channels.channels[kShaderChannelVertex] = position;
    layout.channels.channels[kShaderChannelColor] = color;
    // The stride travels as a uint8_t, so a vertex in these layouts can be at most 255 bytes; 28
    // and 12 fit.
    layout.streams[0] = StreamInfo{kMask, 0, 0, stride, 0};
    return layout;
}

Layout FloatLayout()
{
    // The colour starts at byte 12, after three 4-byte floats, and ends at 28, the source stride.
    return InterleavedLayout({0, 0, kVertexFormatFloat, 3}, {0, 12, kVertexFormatFloat, 4}, kSourceStride);
}

Layout PackedLayout()
{
    // Positions grow from three components to four, so the colour starts at byte 8, after four
    // 2-byte halves. The anchor's hand-written offsets have to agree with these.
    return InterleavedLayout({0, 0, kVertexFormatFloat16, 4}, {0, 8, kVertexFormatUNorm8, 4}, kDestStride);
}

// Both sides of each pair read this same data. The buffer holds 2,800,000 bytes of vertices and 16
// zero bytes after the last one.
std::vector<uint8_t> SourceVertices()
{
    std::vector<uint8_t> bytes(size_t(kVertices) * kSourceStride + 16);
    for (uint32_t v = 0; v < kVertices; ++v)
    {
        // The last two colour values lie outside 0 to 1, so both ends of the clamp are exercised:
        // -0.25 becomes 0 and 1.5 becomes 255. The first colour value runs through 0 to 1 in steps
        // of 1/254.
        const float values[7] = {float(v) * 0.01f, -float(v) * 0.5f, 3.25f, float(v % 255) / 254.0f, 0.5f, -0.25f, 1.5f};
        memcpy(bytes.data() + size_t(v) * kSourceStride, values, sizeof(values));
    }
    return bytes;
}

// Clamping first keeps the cast within a byte's range, and a NaN fails the first comparison and
// gives 0. Adding 0.5 turns truncation into rounding: 0.5 becomes 127.5 + 0.5 = 128.
inline uint8_t ToByte(float v)
{
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return uint8_t(v * 255.0f + 0.5f);
}
}

// ratio-target: HalfAndByteConversion <= 1.5
void BM_HalfAndByteConversion_Ours(benchmark::State& state)
{
    const Layout from = FloatLayout(), to = PackedLayout();
    const std::vector<uint8_t> source = SourceVertices();
    std::vector<uint8_t> dest(size_t(kVertices) * kDestStride + 16);
    for (auto _ : state)
    {
        // The layouts and buffers are set up before the loop, so only the conversion is timed.
        ConvertVertexChannels(kVertices, kMask, from.streams, from.channels, source.data(), to.streams, to.channels, dest.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_HalfAndByteConversion_Ours)->Unit(benchmark::kMicrosecond);

void BM_HalfAndByteConversion_Anchor(benchmark::State& state)
{
    const std::vector<uint8_t> source = SourceVertices();
    std::vector<uint8_t> dest(size_t(kVertices) * kDestStride + 16);
    for (auto _ : state)
    {
        // One pass per channel, as the layouts' channels are converted.
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            const uint8_t* src = source.data() + size_t(v) * kSourceStride;
            uint8_t* dst = dest.data() + size_t(v) * kDestStride;
            for (int k = 0; k < 3; ++k)
            {
                float f;
                // memcpy reads the float out of the byte buffer without breaking the aliasing
                // rules.
                memcpy(&f, src + k * 4, 4);
                const uint16_t h = meshopt_quantizeHalf(f);
                memcpy(dst + k * 2, &h, 2);
            }
            // 1.0 as a half float: sign 0, exponent field 15 (the bias), mantissa 0. It fills the
            // fourth position component, at byte 6, which the source does not have.
            const uint16_t one = 0x3C00;
            memcpy(dst + 6, &one, 2);
        }
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            // The offsets 12 and 8 are where the colour starts in the float and the packed layout.
            const uint8_t* src = source.data() + size_t(v) * kSourceStride + 12;
            uint8_t* dst = dest.data() + size_t(v) * kDestStride + 8;
            for (int k = 0; k < 4; ++k)
            {
                float f;
                memcpy(&f, src + k * 4, 4);
                dst[k] = ToByte(f);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_HalfAndByteConversion_Anchor)->Unit(benchmark::kMicrosecond);

// ratio-target: SameFormatVertexCopy <= 1.2
void BM_SameFormatVertexCopy_Ours(benchmark::State& state)
{
    const Layout layout = FloatLayout();
    const std::vector<uint8_t> source = SourceVertices();
    std::vector<uint8_t> dest(source.size());
    for (auto _ : state)
    {
        // The same layout is passed as source and destination, so formats, offsets and stride all
        // agree and no value needs converting.
        ConvertVertexChannels(kVertices, kMask, layout.streams, layout.channels, source.data(), layout.streams, layout.channels, dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertices * kSourceStride);
}
BENCHMARK(BM_SameFormatVertexCopy_Ours)->Unit(benchmark::kMicrosecond);

void BM_SameFormatVertexCopy_Anchor(benchmark::State& state)
{
    const std::vector<uint8_t> source = SourceVertices();
    std::vector<uint8_t> dest(source.size());
    for (auto _ : state)
    {
        // Copies the vertices only, 100,000 * 28 bytes, not the 16 bytes after them; this is also
        // the amount both sides report as processed per iteration.
        memcpy(dest.data(), source.data(), size_t(kVertices) * kSourceStride);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertices * kSourceStride);
}
BENCHMARK(BM_SameFormatVertexCopy_Anchor)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

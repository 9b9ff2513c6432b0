// Graphics-format queries over all 147 formats against the same answers written plainly over
// constant arrays (the block size and the compression flag read, the row size of a 64-pixel row
// computed as width x blockSize / blockWidth in signed 32 bits, 0 for a zero block width, as the
// query defines it), and the 2D mip chain of a 1024 x 1024 RGBA32 image against a plain averaging
// loop.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"

namespace
{
// The anchor's tables: what the three per-format answers are made of (block size, block width,
// compression flag, filled once from the format descriptions) and the graphics format of each
// texture format, linear and sRGB, filled once from the queries.
struct PlainFormatRow
{
    uint32_t blockSize;
    uint32_t blockWidth;
    bool compressed;
};

// The arguments of each query round, the same for both loops.
struct QueryInput
{
    int32_t format;
    int32_t textureFormat;
    bool sRGB;
};

const std::vector<QueryInput>& Inputs()
{
    static const std::vector<QueryInput> inputs = [] {
        std::vector<QueryInput> in(kGraphicsFormatCount);
        for (int f = 0; f < kGraphicsFormatCount; ++f)
            in[size_t(f)] = {f, f % kTextureFormatCount, (f & 1) != 0};
        return in;
    }();
    return inputs;
}

const std::vector<PlainFormatRow>& PlainRows()
{
    static const std::vector<PlainFormatRow> rows = [] {
        std::vector<PlainFormatRow> r(kGraphicsFormatCount);
        for (int f = 0; f < kGraphicsFormatCount; ++f)
        {
            const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(f);
            r[size_t(f)] = {desc.blockSize, desc.blockWidth, (desc.flags & kGraphicsFormatFlagCompressed) != 0};
        }
        return r;
    }();
    return rows;
}

const std::vector<int32_t>& PlainTextureFormatPairs()
{
    static const std::vector<int32_t> pairs = [] {
        std::vector<int32_t> p(size_t(kTextureFormatCount) * 2);
        for (int t = 0; t < kTextureFormatCount; ++t)
            for (int s = 0; s < 2; ++s)
                p[size_t(t) * 2 + size_t(s)] = GetGraphicsFormat(t, s != 0);
        return p;
    }();
    return pairs;
}

// ratio-target: FormatQueries <= 1.2
void BM_FormatQueries_Ours(benchmark::State& state)
{
    const QueryInput* inputs = Inputs().data();
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (int f = 0; f < kGraphicsFormatCount; ++f)
        {
            const QueryInput& in = inputs[f];
            sum += GetGraphicsFormatBlockSize(in.format);
            sum += uint64_t(GetGraphicsFormat(in.textureFormat, in.sRGB));
            sum += IsGraphicsFormatCompressed(in.format) ? 1 : 0;
            sum += uint64_t(ComputeGraphicsFormatRowBytes(64, in.format));
        }
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGraphicsFormatCount);
}
BENCHMARK(BM_FormatQueries_Ours);

void BM_FormatQueries_Anchor(benchmark::State& state)
{
    const PlainFormatRow* rows = PlainRows().data();
    const int32_t* pairs = PlainTextureFormatPairs().data();
    const QueryInput* inputs = Inputs().data();
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (int f = 0; f < kGraphicsFormatCount; ++f)
        {
            // The same arguments as the queries take: the format, and the texture format with
            // its sRGB choice for the graphics-format answer.
            const QueryInput& in = inputs[f];
            const PlainFormatRow& row = rows[in.format];
            sum += row.blockSize;
            sum += uint64_t(pairs[size_t(in.textureFormat) * 2 + (in.sRGB ? 1 : 0)]);
            sum += row.compressed ? 1 : 0;
            const int32_t width = 64;
            sum += uint64_t(row.blockWidth != 0 ? width * int32_t(row.blockSize) / int32_t(row.blockWidth) : 0);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGraphicsFormatCount);
}
BENCHMARK(BM_FormatQueries_Anchor);

constexpr int kMipSide = 1024;

std::vector<uint8_t> MipChainBuffer()
{
    std::vector<uint8_t> chain(size_t(ComputeFullMipChainByteSize(kMipSide, kMipSide, 4)));
    for (size_t i = 0; i < size_t(kMipSide) * kMipSide * 4; ++i)
        chain[i] = uint8_t(i * 7 + (i >> 12));
    return chain;
}

// ratio-target: BuildMipMapsRGBA32 <= 1.2
void BM_BuildMipMapsRGBA32_Ours(benchmark::State& state)
{
    std::vector<uint8_t> chain = MipChainBuffer();
    for (auto _ : state)
    {
        BuildMipMaps(chain.data(), kMipSide, kMipSide, 1, 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildMipMapsRGBA32_Ours)->Unit(benchmark::kMicrosecond);

void BM_BuildMipMapsRGBA32_Anchor(benchmark::State& state)
{
    std::vector<uint8_t> chain = MipChainBuffer();
    for (auto _ : state)
    {
        uint8_t* level = chain.data();
        for (int size = kMipSide; size > 1; size /= 2)
        {
            const int half = size / 2;
            uint8_t* next = level + size_t(size) * size_t(size) * 4;
            for (int y = 0; y < half; ++y)
            {
                const uint8_t* r0 = level + size_t(2 * y) * size_t(size) * 4;
                const uint8_t* r1 = r0 + size_t(size) * 4;
                uint8_t* out = next + size_t(y) * size_t(half) * 4;
                for (int x = 0; x < half * 4; ++x)
                {
                    const int c = (x >> 2) * 8 + (x & 3);
                    out[x] = uint8_t((r0[c] + r0[c + 4] + r1[c] + r1[c + 4] + 2) >> 2);
                }
            }
            level = next;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildMipMapsRGBA32_Anchor)->Unit(benchmark::kMicrosecond);
}

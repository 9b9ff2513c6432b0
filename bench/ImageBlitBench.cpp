// The image blitter on 1024 x 1024 images against the plain loops that do the same work: an
// ARGB32 copy against memcpy of the rows, two conversions into ARGB32 against per-pixel byte
// loops, bilinear ARGB32 scaling both ways against a plain two-tap fixed-point loop with the same
// sample positions and weights (and the enlargement against the resampling library's triangle
// filter, whose grid is centred: the outputs match in size only), and the blocked RFloat kernel
// against the plain kernel of the same rule.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <stb/stb_image_resize.h>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBlitter.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
constexpr int kSide = 1024;

std::vector<uint8_t> SourceBytes(int side, int bytesPerPixel)
{
    std::vector<uint8_t> bytes(size_t(side) * size_t(side) * size_t(bytesPerPixel) + 16);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 13 + (i >> 10));
    return bytes;
}

ImageView ViewOf(uint8_t* pixels, int side, int32_t format)
{
    ImageView view;
    view.Init(side, side, GetTextureFormatRowBytes(side, format), format, pixels);
    return view;
}

ImageView ViewOf(std::vector<uint8_t>& pixels, int side, int32_t format)
{
    return ViewOf(pixels.data(), side, format);
}

// The source and destination of a copy, each starting a page of its own. The C library's copies
// run at very different speeds depending on where the destination starts against the source
// modulo the page size (its string-move instruction, which the row copies get, runs two to three
// times slower a few bytes past it), and two heap vectors land wherever the heap's state after
// the benchmarks run before them puts them: the two sides of a pair then drew different
// placements from one process to the next. Both sides copy between blocks placed alike.
struct CopyBlocks
{
    static constexpr size_t kPage = 4096;
    static constexpr size_t kBytes = size_t(kSide) * kSide * 4;
    static_assert(kBytes % kPage == 0, "each block is whole pages");

    CopyBlocks()
        : src(static_cast<uint8_t*>(std::aligned_alloc(kPage, kBytes))),
          dst(static_cast<uint8_t*>(std::aligned_alloc(kPage, kBytes)))
    {
        const std::vector<uint8_t> pattern = SourceBytes(kSide, 4);
        std::memcpy(src, pattern.data(), kBytes);
        std::memset(dst, 0, kBytes);
    }
    ~CopyBlocks()
    {
        std::free(src);
        std::free(dst);
    }
    CopyBlocks(const CopyBlocks&) = delete;
    CopyBlocks& operator=(const CopyBlocks&) = delete;

    uint8_t* src;
    uint8_t* dst;
};

void SetBytes(benchmark::State& state, int side, int bytesPerPixel)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * bytesPerPixel);
}
}

// ratio-target: Argb32Copy <= 1.05
void BM_Argb32Copy_Ours(benchmark::State& state)
{
    CopyBlocks blocks;
    const ImageView from = ViewOf(blocks.src, kSide, 5), to = ViewOf(blocks.dst, kSide, 5);
    for (auto _ : state)
    {
        BlitImage(from, to, 0);
        benchmark::ClobberMemory();
    }
    SetBytes(state, kSide, 4);
}
BENCHMARK(BM_Argb32Copy_Ours)->Unit(benchmark::kMicrosecond);

void BM_Argb32Copy_Anchor(benchmark::State& state)
{
    CopyBlocks blocks;
    for (auto _ : state)
    {
        for (int y = 0; y < kSide; ++y)
            std::memcpy(blocks.dst + size_t(y) * kSide * 4, blocks.src + size_t(y) * kSide * 4, size_t(kSide) * 4);
        benchmark::ClobberMemory();
    }
    SetBytes(state, kSide, 4);
}
BENCHMARK(BM_Argb32Copy_Anchor)->Unit(benchmark::kMicrosecond);

// ratio-target: Rgba32ToArgb32 <= 1.0
void BM_Rgba32ToArgb32_Ours(benchmark::State& state)
{
    std::vector<uint8_t> src = SourceBytes(kSide, 4), dst(src.size());
    const ImageView from = ViewOf(src, kSide, 4), to = ViewOf(dst, kSide, 5);
    for (auto _ : state)
    {
        BlitImage(from, to, 0);
        benchmark::ClobberMemory();
    }
    SetBytes(state, kSide, 4);
}
BENCHMARK(BM_Rgba32ToArgb32_Ours)->Unit(benchmark::kMicrosecond);

void BM_Rgba32ToArgb32_Anchor(benchmark::State& state)
{
    std::vector<uint8_t> src = SourceBytes(kSide, 4), dst(src.size());
    for (auto _ : state)
    {
        for (int y = 0; y < kSide; ++y)
        {
            const uint8_t* in = src.data() + size_t(y) * kSide * 4;
            uint8_t* out = dst.data() + size_t(y) * kSide * 4;
            for (int x = 0; x < kSide; ++x, in += 4, out += 4)
            {
                out[0] = in[3];
                out[1] = in[0];
                out[2] = in[1];
                out[3] = in[2];
            }
        }
        benchmark::ClobberMemory();
    }
    SetBytes(state, kSide, 4);
}
BENCHMARK(BM_Rgba32ToArgb32_Anchor)->Unit(benchmark::kMicrosecond);

// ratio-target: Rgb24ToArgb32 <= 1.0
void BM_Rgb24ToArgb32_Ours(benchmark::State& state)
{
    std::vector<uint8_t> src = SourceBytes(kSide, 3), dst(size_t(kSide) * kSide * 4);
    const ImageView from = ViewOf(src, kSide, 3), to = ViewOf(dst, kSide, 5);
    for (auto _ : state)
    {
        BlitImage(from, to, 0);
        benchmark::ClobberMemory();
    }
    SetBytes(state, kSide, 4);
}
BENCHMARK(BM_Rgb24ToArgb32_Ours)->Unit(benchmark::kMicrosecond);

void BM_Rgb24ToArgb32_Anchor(benchmark::State& state)
{
    std::vector<uint8_t> src = SourceBytes(kSide, 3), dst(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        for (int y = 0; y < kSide; ++y)
        {
            const uint8_t* in = src.data() + size_t(y) * kSide * 3;
            uint8_t* out = dst.data() + size_t(y) * kSide * 4;
            for (int x = 0; x < kSide; ++x, in += 3, out += 4)
            {
                out[0] = 255;
                out[1] = in[0];
                out[2] = in[1];
                out[3] = in[2];
            }
        }
        benchmark::ClobberMemory();
    }
    SetBytes(state, kSide, 4);
}
BENCHMARK(BM_Rgb24ToArgb32_Anchor)->Unit(benchmark::kMicrosecond);

namespace
{
// The blitter's bilinear positions of one axis (16.16).
void BilinearAxis(int s, int d, uint32_t& start, uint32_t& step)
{
    if (d < s)
    {
        step = uint32_t(uint64_t(s) * 65536u / uint64_t(d));
        start = step / 2 - 32768u;
        return;
    }
    step = uint32_t(uint64_t(s - 1) * 65536u / uint64_t(d > 1 ? d - 1 : 1));
    start = 0;
}

// A plain two-tap bilinear loop: the same samples and 8-bit weights, channel by channel.
void PlainBilinear(const uint8_t* src, int srcSide, uint8_t* dst, int dstSide)
{
    uint32_t xStart, xStep, yStart, yStep;
    BilinearAxis(srcSide, dstSide, xStart, xStep);
    BilinearAxis(srcSide, dstSide, yStart, yStep);
    uint32_t y = yStart;
    for (int j = 0; j < dstSide; ++j, y += yStep)
    {
        const int r0 = int(y >> 16), r1 = r0 + 1 < srcSide ? r0 + 1 : r0;
        const uint8_t* row0 = src + size_t(r0) * size_t(srcSide) * 4;
        const uint8_t* row1 = src + size_t(r1) * size_t(srcSide) * 4;
        const uint32_t fy = (y >> 8) & 0xFF;
        uint8_t* out = dst + size_t(j) * size_t(dstSide) * 4;
        uint32_t x = xStart;
        for (int i = 0; i < dstSide; ++i, x += xStep, out += 4)
        {
            const size_t k = size_t(x >> 16) * 4;
            const size_t k1 = (x >> 16) + 1 < uint32_t(srcSide) ? k + 4 : k;
            const uint32_t fx = (x >> 8) & 0xFF;
            for (int c = 0; c < 4; ++c)
            {
                const uint32_t h0 = (row0[k + size_t(c)] * (256 - fx) + row0[k1 + size_t(c)] * fx) >> 8;
                const uint32_t h1 = (row1[k + size_t(c)] * (256 - fx) + row1[k1 + size_t(c)] * fx) >> 8;
                out[c] = uint8_t((h0 * (256 - fy) + h1 * fy) >> 8);
            }
        }
    }
}

void BlitBilinear(benchmark::State& state, int srcSide, int dstSide)
{
    std::vector<uint8_t> src = SourceBytes(srcSide, 4), dst(size_t(dstSide) * size_t(dstSide) * 4);
    const ImageView from = ViewOf(src, srcSide, 5), to = ViewOf(dst, dstSide, 5);
    for (auto _ : state)
    {
        BlitImage(from, to, 2);
        benchmark::ClobberMemory();
    }
    SetBytes(state, dstSide, 4);
}

void LoopBilinear(benchmark::State& state, int srcSide, int dstSide)
{
    std::vector<uint8_t> src = SourceBytes(srcSide, 4), dst(size_t(dstSide) * size_t(dstSide) * 4);
    for (auto _ : state)
    {
        PlainBilinear(src.data(), srcSide, dst.data(), dstSide);
        benchmark::ClobberMemory();
    }
    SetBytes(state, dstSide, 4);
}
}

// ratio-target: BilinearShrink <= 1.0
void BM_BilinearShrink_Ours(benchmark::State& state)
{
    BlitBilinear(state, kSide, kSide / 2);
}
BENCHMARK(BM_BilinearShrink_Ours)->Unit(benchmark::kMicrosecond);

void BM_BilinearShrink_Anchor(benchmark::State& state)
{
    LoopBilinear(state, kSide, kSide / 2);
}
BENCHMARK(BM_BilinearShrink_Anchor)->Unit(benchmark::kMicrosecond);

// ratio-target: BilinearEnlarge <= 1.0
void BM_BilinearEnlarge_Ours(benchmark::State& state)
{
    BlitBilinear(state, kSide / 2, kSide);
}
BENCHMARK(BM_BilinearEnlarge_Ours)->Unit(benchmark::kMicrosecond);

void BM_BilinearEnlarge_Anchor(benchmark::State& state)
{
    LoopBilinear(state, kSide / 2, kSide);
}
BENCHMARK(BM_BilinearEnlarge_Anchor)->Unit(benchmark::kMicrosecond);

// ratio-target: BilinearEnlargeLibrary <= 1.0
void BM_BilinearEnlargeLibrary_Ours(benchmark::State& state)
{
    BlitBilinear(state, kSide / 2, kSide);
}
BENCHMARK(BM_BilinearEnlargeLibrary_Ours)->Unit(benchmark::kMicrosecond);

void BM_BilinearEnlargeLibrary_Anchor(benchmark::State& state)
{
    const int srcSide = kSide / 2;
    std::vector<uint8_t> src = SourceBytes(srcSide, 4), dst(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        stbir_resize_uint8_generic(src.data(), srcSide, srcSide, srcSide * 4, dst.data(), kSide, kSide, kSide * 4, 4, STBIR_ALPHA_CHANNEL_NONE, 0,
                                   STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::ClobberMemory();
    }
    SetBytes(state, kSide, 4);
}
BENCHMARK(BM_BilinearEnlargeLibrary_Anchor)->Unit(benchmark::kMicrosecond);

namespace
{
void ConvertRFloatRows(benchmark::State& state, const BlitKernelRef& kernel)
{
    std::vector<float> src(size_t(kSide) * kSide);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = float(int(i % 1500) - 200) / 1000.0f;
    std::vector<uint8_t> dst(src.size() * 4);
    BlitSpan span = {};
    span.dstBytesPerPixel = 4;
    span.srcBytesPerPixel = 4;
    span.count = kSide;
    for (auto _ : state)
    {
        for (int y = 0; y < kSide; ++y)
        {
            span.dst = dst.data() + size_t(y) * kSide * 4;
            span.src0 = reinterpret_cast<const uint8_t*>(src.data() + size_t(y) * kSide);
            kernel(span);
        }
        benchmark::ClobberMemory();
    }
    SetBytes(state, kSide, 4);
}
}

// ratio-target: RFloatToArgb32Rows <= 0.99
void BM_RFloatToArgb32Rows_Ours(benchmark::State& state)
{
    ConvertRFloatRows(state, FindFloatToArgb32Kernel(kTexFormatRFloat));
}
BENCHMARK(BM_RFloatToArgb32Rows_Ours)->Unit(benchmark::kMicrosecond);

void BM_RFloatToArgb32Rows_Anchor(benchmark::State& state)
{
    ConvertRFloatRows(state, MakeBlitKernelRef(FindFloatToArgb32Kernel(kTexFormatRFloat).payload.blocked->kernel));
}
BENCHMARK(BM_RFloatToArgb32Rows_Anchor)->Unit(benchmark::kMicrosecond);

// The high-quality resize against the resampling library called directly with the same settings
// and the same allocation callbacks (the library's implementation lives in the engine, compiled
// with them): an 8-bit 1024 x 1024 RGBA32 shrink, and the HDR shrink with the engine's own kernel
// against the library's float resize with Mitchell, whose support is the same.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>
#include <stb/stb_image_resize.h>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// Halving each axis leaves a quarter of the pixels: 1,048,576 in and 262,144 out per pass.
constexpr int kSource = 1024;
constexpr int kTarget = 512;

// The pattern is fixed, so both sides of a pair resize identical bytes. The shifted term keeps
// rows apart: 1024 * 13 is a multiple of 256, so without it the bytes would repeat every 1024.
// With it, byte 4096, the start of the second RGBA row, is 4 instead of 0.
std::vector<uint8_t> SourceBytes(int bytesPerPixel)
{
    std::vector<uint8_t> bytes(size_t(kSource) * kSource * size_t(bytesPerPixel));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 13 + (i >> 10));
    return bytes;
}

// Values run from 0 to 10.2, well past 1. A row of 4096 floats is no multiple of 1021, so rows
// differ: the second starts at 156 / 100 = 1.56.
std::vector<float> SourceFloats()
{
    std::vector<float> values(size_t(kSource) * kSource * 4);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float((i * 13) % 1021) / 100.0f;
    return values;
}

// Takes void so byte and float buffers share it; the format must match what the buffer really
// holds, since nothing here checks it.
ImageView ViewOf(void* pixels, int side, int32_t format)
{
    ImageView view;
    view.Init(side, side, GetTextureFormatRowBytes(side, format), format, static_cast<uint8_t*>(pixels));
    return view;
}

// ratio-target: ResizeRGBA32 <= 1.1
void BM_ResizeRGBA32_Ours(benchmark::State& state)
{
    // Buffers are built before the loop, so filling them is not timed.
    std::vector<uint8_t> src = SourceBytes(4), dst(size_t(kTarget) * kTarget * 4);
    const ImageView from = ViewOf(src.data(), kSource, 4), to = ViewOf(dst.data(), kTarget, 4);
    for (auto _ : state)
    {
        ResizeImage(from, to, false);
        // Makes the compiler treat the written pixels as observed, so the stores cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ResizeRGBA32_Ours)->Unit(benchmark::kMillisecond);

void BM_ResizeRGBA32_Anchor(benchmark::State& state)
{
    std::vector<uint8_t> src = SourceBytes(4), dst(size_t(kTarget) * kTarget * 4);
    for (auto _ : state)
    {
        // Four channels with alpha at index 3; the premultiplied flag stops the library weighting
        // colour by alpha, and the linear colour space avoids sRGB conversion.
        stbir_resize(src.data(), kSource, kSource, kSource * 4, dst.data(), kTarget, kTarget, kTarget * 4, STBIR_TYPE_UINT8, 4, 3,
                     STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL,
                     STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ResizeRGBA32_Anchor)->Unit(benchmark::kMillisecond);

// ratio-target: ResizeHDR <= 1.5
void BM_ResizeHDR_Ours(benchmark::State& state)
{
    std::vector<float> src = SourceFloats(), dst(size_t(kTarget) * kTarget * 4);
    const ImageView from = ViewOf(src.data(), kSource, 20), to = ViewOf(dst.data(), kTarget, 20);
    for (auto _ : state)
    {
        ResizeImage(from, to, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ResizeHDR_Ours)->Unit(benchmark::kMillisecond);

void BM_ResizeHDR_Anchor(benchmark::State& state)
{
    std::vector<float> src = SourceFloats(), dst(size_t(kTarget) * kTarget * 4);
    for (auto _ : state)
    {
        // Strides are in bytes, not floats: a pixel is four 4-byte floats, so a source row is 1024
        // * 16 = 16384 bytes.
        stbir_resize(src.data(), kSource, kSource, kSource * 16, dst.data(), kTarget, kTarget, kTarget * 16, STBIR_TYPE_FLOAT, 4, 3,
                     STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL,
                     STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ResizeHDR_Anchor)->Unit(benchmark::kMillisecond);
}

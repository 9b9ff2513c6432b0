// The CPU texture decoders on 1024 x 1024 images: the ASTC branch (6 x 6 blocks) against the codec
// it adapts, called on a context of the same configuration into an image with the same row copy
// after it; the ETC2 and 4-bit PVRTC decoders alone, with their heap calls counted (none); and
// loading an RGBA PNG into an existing texture of its size and format against libpng's simplified
// read of the same bytes into ARGB, bottom row first, in the same kind of buffer.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
// The system codec's entry points have C linkage only when this is set.
#define ASTCENC_DYNAMIC_LIBRARY 1
#include <astcenc.h>
#include "AllocationCounter.h"
#include <png.h>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Graphics/ETCDecompression.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/PVRTCDecompression.h"
#include "Runtime/Graphics/TextureDecompression.h"

namespace
{
constexpr int kSide = 1024;
// The side is not a multiple of the block: 1024 / 6 leaves a remainder of 4, so the last block
// column and row reach past the image edge and the decoders must clip them.
constexpr int kASTCBlock = 6;

// Builds a codec context for one thread with the LDR profile and the fastest preset. The caller
// owns it and releases it with astcenc_context_free. A setup failure aborts the program, since no
// measurement would mean anything after it.
astcenc_context* MakeContext(unsigned flags)
{
    astcenc_config config;
    if (astcenc_config_init(ASTCENC_PRF_LDR, kASTCBlock, kASTCBlock, 1, ASTCENC_PRE_FASTEST, flags, &config) != ASTCENC_SUCCESS)
        abort();
    astcenc_context* context = nullptr;
    if (astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
        abort();
    return context;
}

// A picture with gradients and edges, encoded once by the codec's compressor.
const std::vector<uint8_t>& ASTCBlocks()
{
    // The static initializer runs on the first call only, and later callers share the same vector
    // by reference. The benchmarks call this before their loops, so the compression is never part
    // of a measured time.
    static const std::vector<uint8_t> blocks = [] {
        std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                uint8_t* p = &rgba[(size_t(y) * kSide + size_t(x)) * 4];
                p[0] = uint8_t(x / 4);
                p[1] = uint8_t(y / 4);
                // Squares of 32 pixels alternate between 230 and 20 in blue, which puts hard edges
                // beside the smooth ramps of red and green.
                p[2] = ((x / 32 + y / 32) & 1) != 0 ? 230 : 20;
                p[3] = uint8_t((x ^ y) & 0xFF);
            }
        // Partial blocks count as whole ones: (1024 + 5) / 6 = 171 per side, so 171 x 171 = 29,241
        // blocks. Each ASTC block takes 16 bytes whatever its footprint, which gives 467,856
        // bytes.
        const size_t count = size_t((kSide + kASTCBlock - 1) / kASTCBlock) * size_t((kSide + kASTCBlock - 1) / kASTCBlock);
        std::vector<uint8_t> data(count * 16);
        // No flags here, because a context made with the decompress-only flag cannot compress.
        astcenc_context* context = MakeContext(0);
        void* slices[1] = {rgba.data()};
        astcenc_image image = {kSide, kSide, 1, ASTCENC_TYPE_U8, slices};
        const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
        if (astcenc_compress_image(context, &image, &identity, data.data(), data.size(), 0) != ASTCENC_SUCCESS)
            abort();
        astcenc_context_free(context);
        return data;
    }();
    return blocks;
}

// Fills a buffer from a linear congruential generator that wraps at 32 bits. The fixed starting
// state gives the same blocks in every run, so timings stay comparable. The top byte is taken
// because the low bits of such a generator repeat with short periods.
std::vector<uint8_t> RandomBlocks(size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    uint32_t state = 0x12345678u;
    for (uint8_t& b : data)
    {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    return data;
}
}

// ratio-target: ASTCDecode <= 1.1
void BM_ASTCDecode_Ours(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = ASTCBlocks();
    std::vector<uint8_t> dst(size_t(kSide) * kSide * 4);
    // Called ahead of the loop so that one-time decoder setup does not fall into the first
    // iteration.
    InitASTCDecoderOnce();
    for (auto _ : state)
    {
        if (!DecompressASTCImage(blocks.data(), kSide, kSide, kSide, kSide, dst.data(), kASTCBlock, kASTCBlock))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}

void BM_ASTCDecode_Anchor(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = ASTCBlocks();
    std::vector<uint8_t> dst(size_t(kSide) * kSide * 4);
    astcenc_context* context = MakeContext(ASTCENC_FLG_DECOMPRESS_ONLY);
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    for (auto _ : state)
    {
        // The intermediate image is allocated and freed inside the loop, so its heap cost counts
        // towards the anchor's time, as does the row copy below.
        uint8_t* rgba = static_cast<uint8_t*>(malloc(size_t(kSide) * kSide * 4));
        void* slices[1] = {rgba};
        astcenc_image image = {kSide, kSide, 1, ASTCENC_TYPE_U8, slices};
        if (astcenc_decompress_image(context, blocks.data(), blocks.size(), &image, &identity, 0) != ASTCENC_SUCCESS)
            state.SkipWithError("decode failed");
        for (int row = 0; row < kSide; ++row)
            memcpy(dst.data() + size_t(row) * kSide * 4, rgba + size_t(row) * kSide * 4, size_t(kSide) * 4);
        free(rgba);
        benchmark::DoNotOptimize(dst.data());
    }
    astcenc_context_free(context);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}

void BM_ETC2Decode(benchmark::State& state)
{
    // One 8-byte block covers 4 x 4 pixels: 256 x 256 blocks x 8 = 524,288 bytes of input for
    // 4,194,304 bytes of output.
    const std::vector<uint8_t> blocks = RandomBlocks(size_t(kSide / 4) * (kSide / 4) * 8);
    std::vector<uint8_t> dst(size_t(kSide) * kSide * 4);
    // Counting starts after both buffers exist, so their own allocations stay out of the figure.
    StartCountingAllocations();
    for (auto _ : state)
    {
        DecompressETCImage(4, dst.data(), blocks.data(), kSide, kSide, kSide, kSide);
        benchmark::DoNotOptimize(dst.data());
    }
    // An average over the iterations: a single heap call in 100 rounds would show as 0.01, not as
    // 0.
    state.counters["heap_calls_per_round"] = double(StopCountingAllocations()) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}

void BM_PVRTCDecode(benchmark::State& state)
{
    const std::vector<uint8_t> blocks = RandomBlocks(size_t(kSide / 4) * (kSide / 4) * 8);
    std::vector<uint8_t> dst(size_t(kSide) * kSide * 4);
    StartCountingAllocations();
    for (auto _ : state)
    {
        DecompressPVRTCImage(false, blocks.data(), kSide, kSide, kSide, dst.data());
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["heap_calls_per_round"] = double(StopCountingAllocations()) / double(state.iterations());
    // The rate is in decoded RGBA bytes, not compressed input, which makes it comparable with the
    // other decoders.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}

namespace
{
// A 1024 x 1024 RGBA picture written as PNG by the engine's encoder.
const dynamic_array<uint8_t>& PNGFile()
{
    static const dynamic_array<uint8_t> file = [] {
        std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
        // A row is 4,096 bytes, so i >> 12 is the row number and shifts the pattern from one row
        // to the next. Byte 4096, for example, is (28672 + 13) ^ 128, which keeps 141 after the
        // cast.
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = uint8_t((i * 7 + (i >> 12) * 13) ^ (i >> 5));
        ImageView view;
        view.Init(kSide, kSide, kSide * 4, kTexFormatRGBA32, rgba.data());
        dynamic_array<uint8_t> out(kMemTempAlloc);
        if (!EncodeImageToPNG(view, out))
            abort();
        return out;
    }();
    return file;
}
}

// ratio-target: PNGDecode <= 1.2
void BM_PNGDecode_Ours(benchmark::State& state)
{
    const dynamic_array<uint8_t>& file = PNGFile();
    Texture2D* texture = CreateObject<Texture2D>();
    // The storage is allocated once, before timing.
    if (!texture->ValidateAndAllocate(kSide, kSide, kTexFormatARGB32, 0, 1, -1))
        abort();
    for (auto _ : state)
    {
        if (!LoadImageIntoTexture(*texture, file.data(), file.size(), false, false))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(texture->GetImageData());
    }
    DeleteObject(texture);
}

void BM_PNGDecode_Anchor(benchmark::State& state)
{
    const dynamic_array<uint8_t>& file = PNGFile();
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        png_image image;
        // libpng requires the structure to be zeroed and its version set before reading begins.
        // This is redone in each iteration because finishing a read releases the state behind it.
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0)
            state.SkipWithError("read failed");
        // Set between the two calls on purpose: beginning the read stores the file's own format in
        // this field, and finishing it converts to whatever the field then holds.
        image.format = PNG_FORMAT_ARGB;
        // The negative stride stores rows bottom first while the pointer still names the start of
        // the buffer: the top image row lands at offset 1023 x 4096 = 4,190,208. No background
        // colour is needed because the output keeps its alpha.
        if (png_image_finish_read(&image, nullptr, pixels.data(), -png_int_32(kSide * 4), nullptr) == 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(pixels.data());
    }
}

BENCHMARK(BM_PNGDecode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PNGDecode_Anchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ASTCDecode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ASTCDecode_Anchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ETC2Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PVRTCDecode)->Unit(benchmark::kMillisecond);


// 2D textures uploaded by the texture class to the OpenGL ES device on Mesa, each against the same
// device calls made directly:
// - Texture2DUpload: UploadToDevice of a readable 1024 x 1024 RGBA32 texture with its 11 levels
//   (sizes that fit, so the CPU data goes to the device as it is) against UploadTexture2D with the
//   same graphics format, bytes and mip count, SetTextureParams with the same sampler record and
//   SetTextureName.
// - Texture2DPaddedUpload: a 100 x 60 texture on capabilities without NPOT support (a 128 x 64
//   main texture scaled bilinearly and a padded copy with its last row and column replicated)
//   against a plain routine building the same two buffers, with the same two uploads, sampler
//   records and name.
// Each iteration ends with glFinish on both sides.
// - GetPixels32 and SetPixels32: the whole top level of a readable 1024 x 1024 RGBA32 texture read
//   into and written from a pixel array (the same bytes in and out, no device) against a memcpy
//   of those bytes.
#include <benchmark/benchmark.h>
#include <GLES3/gl32.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "bench/GLESBenchDevice.h"

// ratio-target: Texture2DUpload <= 1.1
// ratio-target: Texture2DPaddedUpload <= 1.3
// ratio-target: GetPixels32 <= 1.5
// ratio-target: SetPixels32 <= 1.5

namespace
{
GLESBenchDevice& TheDevice()
{
    static GLESBenchDevice device;
    return device;
}

Texture2D* MakeTexture(int width, int height, bool mips)
{
    Texture2D* texture = CreateObject<Texture2D>();
    texture->SetName("Bench");
    texture->ValidateAndAllocate(width, height, kTexFormatRGBA32, mips ? Texture2D::kFlagMipChain : 0, 1, -1);
    uint8_t* bytes = const_cast<uint8_t*>(texture->GetImageData());
    for (size_t i = 0; i < texture->GetImageDataSize(); ++i)
        bytes[i] = uint8_t(i * 13);
    return texture;
}

// The sampler record the texture's own upload sends for a bilinear, repeating texture.
GfxTextureParams BilinearParams(bool mips, bool clamp)
{
    GfxTextureParams params;
    params.dimension = 2;
    params.filterMode = 1;
    params.wrapU = params.wrapV = params.wrapW = clamp ? 1 : 0;
    params.anisoLevel = 1;
    params.hasMips = mips ? 1 : 0;
    params.shadowSamplingMode = 2;
    return params;
}

void BM_Texture2DUpload_Ours(benchmark::State& state)
{
    GfxDeviceGLES* device = TheDevice().device;
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    Texture2D* texture = MakeTexture(1024, 1024, true);
    for (auto _ : state)
    {
        texture->UploadToDevice();
        glFinish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(texture->GetImageDataSize()));
    DeleteObject(texture);
}
BENCHMARK(BM_Texture2DUpload_Ours)->Unit(benchmark::kMillisecond);

void BM_Texture2DUpload_Anchor(benchmark::State& state)
{
    GfxDeviceGLES* device = TheDevice().device;
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    Texture2D* texture = MakeTexture(1024, 1024, true);
    const TextureID id = TextureID(texture->GetMainTextureID());
    const int32_t format = GetGraphicsFormat(kTexFormatRGBA32, false);
    const GfxTextureParams params = BilinearParams(true, false);
    for (auto _ : state)
    {
        device->UploadTexture2D(id, 2, format, texture->GetImageData(), texture->GetImageDataSize(), 1024, 1024, 11, 3);
        device->SetTextureParams(id, params);
        device->SetTextureName(id, "Bench");
        glFinish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(texture->GetImageDataSize()));
    DeleteObject(texture);
}
BENCHMARK(BM_Texture2DUpload_Anchor)->Unit(benchmark::kMillisecond);

// The restricted capabilities of the padded pair, put back afterwards.
struct NoNPOTScope
{
    int saved = GraphicsCaps::Instance().npotSupport;
    NoNPOTScope() { GraphicsCaps::Instance().npotSupport = 0; }
    ~NoNPOTScope() { GraphicsCaps::Instance().npotSupport = saved; }
};

void BM_Texture2DPaddedUpload_Ours(benchmark::State& state)
{
    GfxDeviceGLES* device = TheDevice().device;
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    NoNPOTScope caps;
    Texture2D* texture = MakeTexture(100, 60, false);
    for (auto _ : state)
    {
        texture->UploadToDevice();
        glFinish();
    }
    DeleteObject(texture);
}
BENCHMARK(BM_Texture2DPaddedUpload_Ours)->Unit(benchmark::kMicrosecond);

// The two 128 x 64 buffers built plainly: bilinear scaling of the whole source, and the source at
// the origin with its last row and column replicated.
void BuildPlainBuffers(const uint8_t* source, int width, int height, std::vector<uint8_t>& main, std::vector<uint8_t>& padded)
{
    constexpr int kW = 128, kH = 64;
    main.resize(size_t(kW) * kH * 4);
    padded.resize(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
    {
        const float sy = std::max(0.0f, (float(y) + 0.5f) * float(height) / float(kH) - 0.5f);
        const int y0 = std::min(int(sy), height - 1), y1 = std::min(y0 + 1, height - 1);
        const float fy = sy - float(y0);
        for (int x = 0; x < kW; ++x)
        {
            const float sx = std::max(0.0f, (float(x) + 0.5f) * float(width) / float(kW) - 0.5f);
            const int x0 = std::min(int(sx), width - 1), x1 = std::min(x0 + 1, width - 1);
            const float fx = sx - float(x0);
            for (int c = 0; c < 4; ++c)
            {
                const float a = source[(y0 * width + x0) * 4 + c], b = source[(y0 * width + x1) * 4 + c];
                const float d = source[(y1 * width + x0) * 4 + c], e = source[(y1 * width + x1) * 4 + c];
                const float top = a + (b - a) * fx, bottom = d + (e - d) * fx;
                main[size_t(y * kW + x) * 4 + size_t(c)] = uint8_t(top + (bottom - top) * fy + 0.5f);
            }
            const int px = std::min(x, width - 1), py = std::min(y, height - 1);
            std::memcpy(&padded[size_t(y * kW + x) * 4], &source[(py * width + px) * 4], 4);
        }
    }
}

void BM_Texture2DPaddedUpload_Anchor(benchmark::State& state)
{
    GfxDeviceGLES* device = TheDevice().device;
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    NoNPOTScope caps;
    Texture2D* texture = MakeTexture(100, 60, false);
    const TextureID mainID = TextureID(texture->GetMainTextureID());
    const TextureID paddedID = TextureID(texture->GetPaddedTextureID());
    const int32_t format = GetGraphicsFormat(kTexFormatRGBA32, false);
    const GfxTextureParams mainParams = BilinearParams(false, false);
    const GfxTextureParams paddedParams = BilinearParams(false, true);
    std::vector<uint8_t> main, padded;
    for (auto _ : state)
    {
        BuildPlainBuffers(texture->GetImageData(), 100, 60, main, padded);
        device->UploadTexture2D(mainID, 2, format, main.data(), main.size(), 128, 64, 1, 3);
        device->SetTextureParams(mainID, mainParams);
        device->UploadTexture2D(paddedID, 2, format, padded.data(), padded.size(), 128, 64, 1, 1);
        device->SetTextureParams(paddedID, paddedParams);
        device->SetTextureName(mainID, "Bench");
        glFinish();
    }
    DeleteObject(texture);
}
BENCHMARK(BM_Texture2DPaddedUpload_Anchor)->Unit(benchmark::kMicrosecond);

constexpr int kPixelSide = 1024;
constexpr size_t kPixelBytes = size_t(kPixelSide) * kPixelSide * 4;

void BM_GetPixels32_Ours(benchmark::State& state)
{
    Texture2D* texture = MakeTexture(kPixelSide, kPixelSide, false);
    std::vector<ColorRGBA32> pixels(size_t(kPixelSide) * kPixelSide);
    for (auto _ : state)
    {
        if (!texture->GetPixels32(0, pixels.data(), int(pixels.size())))
            state.SkipWithError("GetPixels32 refused");
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    if (std::memcmp(pixels.data(), texture->GetImageData(), kPixelBytes) != 0)
        state.SkipWithError("the pixels read are not the texture's bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixelBytes));
    DeleteObject(texture);
}
BENCHMARK(BM_GetPixels32_Ours)->Unit(benchmark::kMicrosecond);

void BM_GetPixels32_Anchor(benchmark::State& state)
{
    Texture2D* texture = MakeTexture(kPixelSide, kPixelSide, false);
    std::vector<ColorRGBA32> pixels(size_t(kPixelSide) * kPixelSide);
    for (auto _ : state)
    {
        std::memcpy(pixels.data(), texture->GetImageData(), kPixelBytes);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixelBytes));
    DeleteObject(texture);
}
BENCHMARK(BM_GetPixels32_Anchor)->Unit(benchmark::kMicrosecond);

void BM_SetPixels32_Ours(benchmark::State& state)
{
    Texture2D* texture = MakeTexture(kPixelSide, kPixelSide, false);
    std::vector<ColorRGBA32> pixels(size_t(kPixelSide) * kPixelSide);
    std::memcpy(pixels.data(), texture->GetImageData(), kPixelBytes);
    for (auto _ : state)
    {
        texture->SetPixels32(0, pixels.data(), int(pixels.size()));
        benchmark::DoNotOptimize(texture->GetImageData());
        benchmark::ClobberMemory();
    }
    if (std::memcmp(pixels.data(), texture->GetImageData(), kPixelBytes) != 0)
        state.SkipWithError("the texture's bytes are not the pixels written");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixelBytes));
    DeleteObject(texture);
}
BENCHMARK(BM_SetPixels32_Ours)->Unit(benchmark::kMicrosecond);

void BM_SetPixels32_Anchor(benchmark::State& state)
{
    Texture2D* texture = MakeTexture(kPixelSide, kPixelSide, false);
    std::vector<ColorRGBA32> pixels(size_t(kPixelSide) * kPixelSide);
    std::memcpy(pixels.data(), texture->GetImageData(), kPixelBytes);
    uint8_t* bytes = const_cast<uint8_t*>(texture->GetImageData());
    for (auto _ : state)
    {
        std::memcpy(bytes, pixels.data(), kPixelBytes);
        benchmark::DoNotOptimize(bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixelBytes));
    DeleteObject(texture);
}
BENCHMARK(BM_SetPixels32_Anchor)->Unit(benchmark::kMicrosecond);
}

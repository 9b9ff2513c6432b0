// A 1024 x 1024 RGBA8 texture of 11 levels uploaded through the Metal device's UploadTexture2D
// (a new texture each upload, one replaceRegion a level straight from the caller's data), against
// a texture of the same descriptor made on the layer and its 11 levels replaced directly.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalShellProvider.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemoryManager.h"

// ratio-target: MetalTextureUpload <= 1.2

namespace
{
constexpr int kSize = 1024;
constexpr int kLevels = 11;

metalsw::MTLDevice* s_TextureBenchDevice = nullptr;
metalsw::MTLCommandQueue* s_TextureBenchQueue = nullptr;

// The device over the layer, for as long as one benchmark runs, and a full chain of pixels.
struct TextureScene
{
    TextureScene() : pixels(size_t(ComputeMipChainByteSize(kSize, kSize, kTexFormatRGBA32, kLevels)), 0x5A)
    {
        ResetMetalFrameIndices();
        s_TextureBenchDevice = metalsw::MTLCreateSystemDefaultDevice();
        s_TextureBenchQueue = s_TextureBenchDevice->newCommandQueue();
        saved = GetMetalShellProvider();
        GetMetalShellProvider().metalDevice = [] { return s_TextureBenchDevice; };
        GetMetalShellProvider().mainDisplayQueue = [] { return s_TextureBenchQueue; };
        device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal());
    }
    ~TextureScene()
    {
        ZELKO_DELETE(device, kMemGfxDevice);
        metalsw::WaitForTimelineIdle();
        GetMetalShellProvider() = saved;
        metalsw::Release(s_TextureBenchQueue);
        metalsw::Release(s_TextureBenchDevice);
        SetMetalDevice(nullptr);
        ResetMetalFrameIndices();
    }

    MetalShellProvider saved;
    GfxDeviceMetal* device = nullptr;
    std::vector<uint8_t> pixels;
};

void BM_MetalTextureUpload_Ours(benchmark::State& state)
{
    TextureScene scene;
    const TextureID id = scene.device->CreateTextureID();
    const int32_t format = GetGraphicsFormat(kTexFormatRGBA32, false);
    for (auto _ : state)
    {
        scene.device->UploadTexture2D(id, 2, format, scene.pixels.data(), scene.pixels.size(), kSize, kSize, kLevels, 0);
        benchmark::ClobberMemory();
    }
    scene.device->DeleteTexture(id);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.pixels.size()));
}
BENCHMARK(BM_MetalTextureUpload_Ours)->Unit(benchmark::kMicrosecond);

void BM_MetalTextureUpload_Anchor(benchmark::State& state)
{
    TextureScene scene;
    metalsw::MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = metalsw::MTLPixelFormatRGBA8Unorm;
    descriptor.width = descriptor.height = kSize;
    descriptor.mipmapLevelCount = kLevels;
    descriptor.usage = 0x15;
    metalsw::MTLTexture* kept = nullptr;
    for (auto _ : state)
    {
        metalsw::MTLTexture* texture = s_TextureBenchDevice->newTextureWithDescriptor(&descriptor);
        const uint8_t* at = scene.pixels.data();
        for (int level = 0; level < kLevels; ++level)
        {
            const int side = MipSide(kSize, level);
            texture->replaceRegion(metalsw::MTLRegionMake2D(0, 0, metalsw::NSUInteger(side), metalsw::NSUInteger(side)), metalsw::NSUInteger(level),
                                   0, at, metalsw::NSUInteger(side) * 4, metalsw::NSUInteger(side) * side * 4);
            at += size_t(side) * side * 4;
        }
        // The previous texture goes as the device's record lets its previous one go.
        if (kept != nullptr)
            kept->release();
        kept = texture;
        benchmark::ClobberMemory();
    }
    if (kept != nullptr)
        kept->release();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.pixels.size()));
}
BENCHMARK(BM_MetalTextureUpload_Anchor)->Unit(benchmark::kMicrosecond);
}  // namespace

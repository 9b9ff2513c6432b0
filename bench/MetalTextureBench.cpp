// A 1024 x 1024 RGBA8 texture of 11 levels uploaded through the Metal device's UploadTexture2D
// (a new texture each upload, one replaceRegion a level straight from the caller's data), against
// a texture of the same descriptor made on the layer and its 11 levels replaced directly. And
// ReadPixels of a 1024 x 1024 BGRA8 target into an RGBA32 image (the pass ended, the buffer
// committed and waited for, the rows read and converted bottom row first), against getBytes of the
// same region and a plain loop that swaps the channels and flips the rows.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalShellProvider.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemoryManager.h"

// ratio-target: MetalTextureUpload <= 1.2
// ratio-target: MetalReadPixels <= 1.3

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

// The scene's device rendering into a 1024 x 1024 BGRA8 target of known bytes.
struct ReadScene : TextureScene
{
    ReadScene()
    {
        target = device->CreateRenderColorSurface(TextureID(), kSize, kSize, 1, 1, 0, 0, 0);
        RenderTargetSetup setup = {};
        setup.color[0] = target;
        setup.colorCount = 1;
        device->SetRenderTargets(setup);
        device->EnsureRenderEncoder();
        device->Commit(2);
        device->BeginCommandBuffer();
        std::vector<uint8_t> bytes(size_t(kSize) * kSize * 4);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7);
        Texture()->replaceRegion(metalsw::MTLRegionMake2D(0, 0, kSize, kSize), 0, bytes.data(), kSize * 4);
    }
    ~ReadScene() { device->DestroyRenderSurface(&target); }
    metalsw::MTLTexture* Texture() const { return static_cast<RenderSurfaceMetal*>(target)->texture; }

    RenderSurfaceBase* target = nullptr;
};

void BM_MetalReadPixels_Ours(benchmark::State& state)
{
    ReadScene scene;
    OwnedImage image(kSize, kSize, kTexFormatRGBA32);
    for (auto _ : state)
    {
        scene.device->ReadPixels(&image, 0, 0, kSize, kSize, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_MetalReadPixels_Ours)->Unit(benchmark::kMicrosecond);

void BM_MetalReadPixels_Anchor(benchmark::State& state)
{
    ReadScene scene;
    OwnedImage image(kSize, kSize, kTexFormatRGBA32);
    std::vector<uint8_t> read(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        scene.Texture()->getBytes(read.data(), kSize * 4, metalsw::MTLRegionMake2D(0, 0, kSize, kSize), 0);
        for (int y = 0; y < kSize; ++y)
        {
            const uint8_t* from = &read[size_t(kSize - 1 - y) * kSize * 4];
            uint8_t* to = image.GetRow(y);
            for (int x = 0; x < kSize; ++x, from += 4, to += 4)
                to[0] = from[2], to[1] = from[1], to[2] = from[0], to[3] = from[3];
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_MetalReadPixels_Anchor)->Unit(benchmark::kMicrosecond);
}  // namespace

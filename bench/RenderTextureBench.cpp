// Render textures: a temporary-pool request and release for a descriptor already in the pool
// against the same bookkeeping written plainly (a std::unordered_map keyed by the XXH32 hash of the
// 44-byte descriptor, a free vector per key, an in-use vector with frame stamps), over the null
// device; and RenderTexture::SetActive cycling among four created 256 x 256 render textures with
// depth on the OpenGL ES device on Mesa, against the same activation steps written plainly over
// the same device calls: the setup filled with the surfaces' pending load and store actions taken
// over and the mip level clamped to the surface's chain, the outgoing colour targets checked for a resolve (their owners
// found in a std::unordered_map, antiAliasing and flags read), SetRenderTargets, SetViewport of the
// target at its mip level and SetInvertProjectionMatrix from the texture's flip and the capabilities.
#include <benchmark/benchmark.h>
#include <xxhash.h>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "bench/AllocationCounter.h"
#include "bench/GLESBenchDevice.h"

// ratio-target: TempBufferCycle <= 1.5
// ratio-target: SetActiveSwitch <= 1.2

namespace
{
constexpr int kTargets = 4;
constexpr int kSize = 256;

RenderTextureDescriptor CycleDescriptor()
{
    RenderTextureDescriptor desc;
    desc.width = desc.height = 128;
    desc.depthFormat = 2;
    return desc;
}

void BM_TempBufferCycle_Ours(benchmark::State& state)
{
    NullGfxDevice device;
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
    CreateRenderTextureRegistry();
    {
        RenderBufferManager pool;
        RenderTextureDescriptor desc = CycleDescriptor();
        pool.ReleaseTempBuffer(pool.GetTempBufferFromDesc(desc));
        // One round first, so the steady state is what is counted.
        desc = CycleDescriptor();
        pool.ReleaseTempBuffer(pool.GetTempBufferFromDesc(desc));
        StartCountingAllocations();
        for (auto _ : state)
        {
            desc = CycleDescriptor();
            RenderTexture* texture = pool.GetTempBufferFromDesc(desc);
            benchmark::DoNotOptimize(texture);
            pool.ReleaseTempBuffer(texture);
        }
        state.counters["heap_calls_per_round"] = double(StopCountingAllocations()) / double(std::max<int64_t>(state.iterations(), 1));
        pool.Cleanup();
    }
    SetGfxDevice(previous);
}
BENCHMARK(BM_TempBufferCycle_Ours);

struct PlainEntry
{
    int32_t instanceID;
    int stamp;
};

void BM_TempBufferCycle_Anchor(benchmark::State& state)
{
    std::unordered_map<uint32_t, std::vector<PlainEntry>> freeLists;
    std::vector<PlainEntry> inUse;
    inUse.reserve(16);
    const RenderTextureDescriptor stored = CycleDescriptor();
    freeLists[XXH32(&stored, sizeof(stored), 0x8F37154B)].push_back(PlainEntry{1, 0});
    int frame = 0;
    StartCountingAllocations();
    for (auto _ : state)
    {
        RenderTextureDescriptor desc = CycleDescriptor();
        benchmark::DoNotOptimize(desc);
        std::vector<PlainEntry>& list = freeLists[XXH32(&desc, sizeof(desc), 0x8F37154B)];
        PlainEntry entry = list.back();
        list.pop_back();
        entry.stamp = frame;
        inUse.push_back(entry);
        benchmark::DoNotOptimize(inUse.data());
        auto found = std::find_if(inUse.begin(), inUse.end(), [&](const PlainEntry& e) { return e.instanceID == entry.instanceID; });
        PlainEntry released = *found;
        *found = inUse.back();
        inUse.pop_back();
        released.stamp = ++frame;
        freeLists[XXH32(&desc, sizeof(desc), 0x8F37154B)].push_back(released);
    }
    state.counters["heap_calls_per_round"] = double(StopCountingAllocations()) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_TempBufferCycle_Anchor);

// The OpenGL ES device with four created render textures, and their surfaces' owners as the
// plain activation keeps them.
struct SwitchScene
{
    GLESBenchDevice owner;
    GfxDeviceGLES* device = owner.device;
    RenderTexture* textures[kTargets] = {};
    std::unordered_map<const RenderSurfaceBase*, RenderTexture*> owners;
    // The setups and flips made once, for the device calls alone.
    RenderTargetSetup setups[kTargets] = {};
    bool flips[kTargets] = {};

    SwitchScene()
    {
        if (device == nullptr)
            return;
        CreateRenderTextureRegistry();
        for (int i = 0; i < kTargets; ++i)
        {
            textures[i] = CreateObject<RenderTexture>();
            RenderTextureDescriptor desc;
            desc.width = desc.height = kSize;
            desc.depthFormat = 2;
            textures[i]->SetRenderTextureDesc(desc);
            textures[i]->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            if (!textures[i]->Create())
            {
                device = nullptr;
                return;
            }
            owners[textures[i]->GetColorSurface()] = textures[i];
            owners[textures[i]->GetDepthSurface()] = textures[i];
            RenderTexture::GetRenderTargetSetupForTexture(setups[i], textures[i], 0, -1, 0, 0);
            flips[i] = textures[i]->IsFlippedY();
        }
        RenderTexture::SetBackBufferActive();
    }
    ~SwitchScene()
    {
        if (owner.device == nullptr)
            return;
        RenderTexture::SetBackBufferActive();
        for (RenderTexture* texture : textures)
            if (texture != nullptr)
                DeleteObject(texture);
    }
};

// Made at first use and left to the process's end: its objects must not outlive the engine,
// which the benchmark main shuts down before static destructors run.
SwitchScene& TheSwitchScene()
{
    static SwitchScene* scene = new SwitchScene;
    return *scene;
}

void BM_SetActiveSwitch_Ours(benchmark::State& state)
{
    SwitchScene& scene = TheSwitchScene();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    for (auto _ : state)
        for (RenderTexture* texture : scene.textures)
            RenderTexture::SetActive(texture);
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_SetActiveSwitch_Ours);
// The same activations against the device calls alone, with setups and flips made once before:
// the lower bound of a switch, reported without a target (the steps of an activation that it
// leaves out are the ones the plain anchor below takes).
BENCHMARK(BM_SetActiveSwitch_Ours)->Name("BM_SetActiveSwitchDeviceCallsOnly_Ours");

void BM_SetActiveSwitchDeviceCallsOnly_Anchor(benchmark::State& state)
{
    SwitchScene& scene = TheSwitchScene();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GfxDeviceGLES& device = *scene.device;
    for (auto _ : state)
        for (int i = 0; i < kTargets; ++i)
        {
            device.SetRenderTargets(scene.setups[i]);
            device.SetViewport(GfxDisplayRect{0, 0, kSize, kSize});
            device.SetInvertProjectionMatrix(scene.flips[i]);
        }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_SetActiveSwitchDeviceCallsOnly_Anchor);

void BM_SetActiveSwitch_Anchor(benchmark::State& state)
{
    SwitchScene& scene = TheSwitchScene();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GfxDeviceGLES& device = *scene.device;
    const int mipLevel = 0;
    const auto takeActions = [](RenderSurfaceBase* surface, uint8_t& load, uint8_t& store) {
        load = surface->loadAction;
        store = surface->storeAction;
        if ((surface->flags & 0x2000) == 0)
            surface->loadAction = surface->storeAction = 0;
    };
    for (auto _ : state)
        for (RenderTexture* texture : scene.textures)
        {
            RenderTargetSetup setup = {};
            setup.colorCount = 1;
            setup.color[0] = texture->GetColorSurface();
            setup.depth = texture->GetDepthSurface();
            takeActions(setup.color[0], setup.colorLoadAction[0], setup.colorStoreAction[0]);
            takeActions(setup.depth, setup.depthLoadAction, setup.depthStoreAction);
            const RenderSurfaceBase& first = *setup.color[0];
            const int levels = int(std::bit_width(std::max(first.width, first.height)));
            setup.mipLevel = first.isBackBuffer ? 0 : std::clamp(mipLevel, 0, std::max(levels, 1) - 1);
            setup.cubemapFace = -1;
            setup.depthSlice = 0;
            for (int i = 0; i < device.GetActiveRenderTargetCount(); ++i)
            {
                RenderSurfaceBase* outgoing = device.GetActiveRenderColorSurface(i);
                if (outgoing == setup.color[0])
                    continue;
                auto found = scene.owners.find(outgoing);
                if (found != scene.owners.end() && found->second->GetAntiAliasing() >= 2 &&
                    (found->second->GetFlags() & (kRTFlagNoResolveSurface | kRTFlagBindTextureMS)) == 0)
                    found->second->ResolveAntiAliasedSurface();
            }
            device.SetRenderTargets(setup);
            device.SetViewport(
                GfxDisplayRect{0, 0, std::max(int(first.width >> setup.mipLevel), 1), std::max(int(first.height >> setup.mipLevel), 1)});
            device.SetInvertProjectionMatrix(!first.isBackBuffer && (texture->GetFlags() & kRTFlagVerticalFlip) != 0 &&
                                             !GraphicsCaps::Instance().usesBottomLeftTextureOrigin);
        }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_SetActiveSwitch_Anchor);
}

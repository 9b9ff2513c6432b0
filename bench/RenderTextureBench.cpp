// Render textures: a temporary-pool request and release for a descriptor already in the pool
// against the same bookkeeping written plainly (a std::unordered_map keyed by the XXH32 hash of the
// 44-byte descriptor, a free vector per key, an in-use vector with frame stamps), over the null
// device; and RenderTexture::SetActive cycling among four created 256 x 256 render textures with
// depth on the OpenGL ES device on Mesa, against the same device calls made directly
// (SetRenderTargets with the same setups, SetViewport of the target, SetInvertProjectionMatrix).
#include <benchmark/benchmark.h>
#include <xxhash.h>
#include <algorithm>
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

// The OpenGL ES device with four created render textures and the setups SetActive makes for them.
struct SwitchScene
{
    GLESBenchDevice owner;
    GfxDeviceGLES* device = owner.device;
    RenderTexture* textures[kTargets] = {};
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

void BM_SetActiveSwitch_Anchor(benchmark::State& state)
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
BENCHMARK(BM_SetActiveSwitch_Anchor);
}

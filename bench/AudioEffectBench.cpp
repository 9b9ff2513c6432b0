// The master DSP on one 1024-frame stereo block, called as the kit calls it (the effect wrapper's
// read: the state refreshed from the host record, then the definition's process, a pass-through
// copy and one 64-bit tick addition), against memcpy of the same bytes plus the same addition.
// ratio-target: MasterDSPBlock <= 1.5
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Modules/Audio/Public/AudioEffect.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/AudioKit/AudioKit.h"

using namespace audiokit;

namespace
{
constexpr unsigned int kFrames = 1024;
constexpr int kChannels = 2;

void BM_MasterDSPBlock_Ours(benchmark::State& state)
{
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    system->init(32, 0, nullptr);
    AudioEffectHandle* handle = CreateAudioEffectHandle(MasterDSPDefinition());
    DSP* dsp = CreateAudioEffectInstance(handle, system, nullptr, nullptr, 0, nullptr);
    if (dsp == nullptr)
    {
        state.SkipWithError("the master DSP was not made");
        return;
    }
    FMOD_DSP_STATE kitState{reinterpret_cast<FMOD_DSP*>(dsp), nullptr};
    const FMOD_DSP_READCALLBACK read = handle->wrapper->GetDescription().read;
    std::vector<float> in(kFrames * kChannels, 0.25f), out(kFrames * kChannels);
    for (auto _ : state)
    {
        read(&kitState, in.data(), out.data(), kFrames, kChannels, kChannels);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(GetAudioHostInfo().dspTick.load());
    dsp->release();
    DestroyAudioEffectHandle(handle);
    system->release();
}
BENCHMARK(BM_MasterDSPBlock_Ours);

void BM_MasterDSPBlock_Anchor(benchmark::State& state)
{
    std::vector<float> in(kFrames * kChannels, 0.25f), out(kFrames * kChannels);
    std::atomic<uint64_t> tick{0};
    for (auto _ : state)
    {
        tick.store(tick.load(std::memory_order_relaxed) + kFrames, std::memory_order_relaxed);
        memcpy(out.data(), in.data(), out.size() * sizeof(float));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(tick.load());
}
BENCHMARK(BM_MasterDSPBlock_Anchor);
} // namespace

BENCHMARK_MAIN();

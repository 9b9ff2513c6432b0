// Sample providers and the mixer runtime:
// - One 1024-frame stereo block queued on a producer thread and consumed on this one through a
//   provider, against memcpy of the same bytes through a preallocated ring of the same size with
//   the same two atomic frame counters published (release) and read (acquire) per block. Neither
//   side may allocate (counted: "allocations" must stay 0). Both sides' two threads sit on the same
//   two cores: where the producer landed against the consumer moved a side's time fourfold.
// - UpdateAudioMixer of a mixer of 32 groups, 64 effects and 256 parameters with nothing changed,
//   against a plain loop over the same group and effect records testing the same dirty flags and
//   comparing each parameter value with its applied copy.
// - The runtime's fast power of two, four at a time as its update converts its values, against
//   std::exp2 over the same inputs (not a peer pair: std::exp2 is exact; the approximation must
//   pay for itself, at least 3 times faster). The one-at-a-time form is measured beside them.
// ratio-target: ProviderBlock <= 2
// ratio-target: ProviderBlockOneThread <= 2
// ratio-target: UpdateAudioMixerClean <= 1.5
// ratio-target: FastExp2 <= 0.334
#include <benchmark/benchmark.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>
#include "AllocationCounter.h"
#include "TwoCorePlacement.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/mixer/audiomixerruntime/AudioMixerRuntime.h"
#include "Modules/Audio/Tests/AudioMixerTestConstant.h"
#include "Platform/AudioKit/AudioKit.h"

using namespace audiokit;

namespace
{
constexpr uint32_t kFrames = 1024;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kRate = 48000;

// ---- Provider block ----

void BM_ProviderBlock_Ours(benchmark::State& state)
{
    AudioSampleProviderRef provider;
    AcquireAudioSampleProvider(CreateAudioSampleProvider(kChannels, kRate), provider);
    std::vector<float> in(kFrames * kChannels, 0.25f), out(kFrames * kChannels);
    std::atomic<bool> stop{false};
    const TwoCorePlacement placement;
    std::thread producer([&] {
        placement.PlaceSecondThread();
        while (!stop.load(std::memory_order_relaxed))
        {
            if (provider->GetBufferedFrames() + kFrames <= kRate)
                provider->QueueSampleFrames(in.data(), kFrames);
            else
                std::this_thread::yield();
        }
    });
    // Past the lead-in and the fade-in.
    while (provider->GetBufferedFrames() < 4 * kFrames)
        std::this_thread::yield();
    provider->ConsumeSampleFrames(out.data(), out.size());
    StartCountingAllocations();
    for (auto _ : state)
    {
        while (provider->GetBufferedFrames() < 2 * kFrames)
            ;
        benchmark::DoNotOptimize(provider->ConsumeSampleFrames(out.data(), out.size()));
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = double(StopCountingAllocations());
    stop.store(true);
    producer.join();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(float)));
}
BENCHMARK(BM_ProviderBlock_Ours)->UseRealTime();

struct AnchorRing
{
    std::vector<float> samples = std::vector<float>(kRate * kChannels);
    alignas(64) std::atomic<uint64_t> written{0};
    alignas(64) std::atomic<uint64_t> read{0};
};

void BM_ProviderBlock_Anchor(benchmark::State& state)
{
    AnchorRing ring;
    const uint64_t capacity = ring.samples.size();
    std::vector<float> in(kFrames * kChannels, 0.25f), out(kFrames * kChannels);
    std::atomic<bool> stop{false};
    const TwoCorePlacement placement;
    std::thread producer([&] {
        placement.PlaceSecondThread();
        while (!stop.load(std::memory_order_relaxed))
        {
            const uint64_t w = ring.written.load(std::memory_order_relaxed);
            const uint64_t r = ring.read.load(std::memory_order_acquire);
            if (w - r + in.size() > capacity)
            {
                std::this_thread::yield();
                continue;
            }
            const uint64_t at = w % capacity;
            const uint64_t first = std::min<uint64_t>(in.size(), capacity - at);
            memcpy(ring.samples.data() + at, in.data(), first * sizeof(float));
            memcpy(ring.samples.data(), in.data() + first, (in.size() - first) * sizeof(float));
            ring.written.store(w + in.size(), std::memory_order_release);
        }
    });
    StartCountingAllocations();
    for (auto _ : state)
    {
        uint64_t w;
        const uint64_t r = ring.read.load(std::memory_order_relaxed);
        while ((w = ring.written.load(std::memory_order_acquire)) - r < 2 * out.size())
            ;
        const uint64_t at = r % capacity;
        const uint64_t first = std::min<uint64_t>(out.size(), capacity - at);
        memcpy(out.data(), ring.samples.data() + at, first * sizeof(float));
        memcpy(out.data() + first, ring.samples.data(), (out.size() - first) * sizeof(float));
        ring.read.store(r + out.size(), std::memory_order_release);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = double(StopCountingAllocations());
    stop.store(true);
    producer.join();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(float)));
}
BENCHMARK(BM_ProviderBlock_Anchor)->UseRealTime();

// The same block queued and consumed on one thread: no waiting, so instruction counts compare.
void BM_ProviderBlockOneThread_Ours(benchmark::State& state)
{
    AudioSampleProviderRef provider;
    AcquireAudioSampleProvider(CreateAudioSampleProvider(kChannels, kRate), provider);
    std::vector<float> in(kFrames * kChannels, 0.25f), out(kFrames * kChannels);
    for (int i = 0; i < 4; ++i)
        provider->QueueSampleFrames(in.data(), kFrames);
    provider->ConsumeSampleFrames(out.data(), out.size()); // past the lead-in and the fade-in
    StartCountingAllocations();
    for (auto _ : state)
    {
        provider->QueueSampleFrames(in.data(), kFrames);
        benchmark::DoNotOptimize(provider->ConsumeSampleFrames(out.data(), out.size()));
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = double(StopCountingAllocations());
}
BENCHMARK(BM_ProviderBlockOneThread_Ours);

void BM_ProviderBlockOneThread_Anchor(benchmark::State& state)
{
    AnchorRing ring;
    const uint64_t capacity = ring.samples.size();
    std::vector<float> in(kFrames * kChannels, 0.25f), out(kFrames * kChannels);
    ring.written.store(3 * in.size());
    for (auto _ : state)
    {
        const uint64_t w = ring.written.load(std::memory_order_relaxed);
        const uint64_t wr = ring.read.load(std::memory_order_acquire);
        uint64_t at = w % capacity;
        uint64_t first = std::min<uint64_t>(in.size(), capacity - at);
        if (w - wr + in.size() <= capacity)
        {
            memcpy(ring.samples.data() + at, in.data(), first * sizeof(float));
            memcpy(ring.samples.data(), in.data() + first, (in.size() - first) * sizeof(float));
            ring.written.store(w + in.size(), std::memory_order_release);
        }
        const uint64_t r = ring.read.load(std::memory_order_relaxed);
        const uint64_t rw = ring.written.load(std::memory_order_acquire);
        at = r % capacity;
        first = std::min<uint64_t>(out.size(), capacity - at);
        if (rw - r >= out.size())
        {
            memcpy(out.data(), ring.samples.data() + at, first * sizeof(float));
            memcpy(out.data() + first, ring.samples.data(), (out.size() - first) * sizeof(float));
            ring.read.store(r + out.size(), std::memory_order_release);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProviderBlockOneThread_Anchor);

// ---- UpdateAudioMixer with nothing changed ----

constexpr uint32_t kGroups = 32, kEffects = 64, kParameters = 256;

// Parameters 0-31 the group volumes, 32 the shared pitch, 33-96 the effects' wet levels, the rest
// (97-255) fed to the effects' DSP parameters, two or three each.
TestMixerDescription BigMixer()
{
    TestMixerDescription d;
    for (uint32_t g = 0; g < kGroups; ++g)
        d.groups.push_back({"Group", g == 0 ? -1 : int32_t((g - 1) / 4), g, 32});
    uint32_t next = 97;
    for (uint32_t e = 0; e < kEffects; ++e)
    {
        TestMixerEffect effect;
        effect.type = 1; // the kit's pass-through unit
        effect.group = e % kGroups;
        effect.wetLevel = 33 + e;
        for (uint32_t k = 0; k < 3 && next < kParameters; ++k)
            effect.parameters.push_back(next++);
        d.effects.push_back(effect);
    }
    TestMixerSnapshot snapshot;
    snapshot.values.assign(kParameters, 0.0f);
    snapshot.values[32] = 1.0f;
    d.snapshots = {snapshot};
    return d;
}

struct MixerFixture
{
    System* system = nullptr;
    AudioMixerTestConstant constant{BigMixer()};
    AudioMixerMemory* memory = nullptr;
    MixerFixture()
    {
        System_Create(&system);
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        system->init(32, 0, nullptr);
        memory = CreateAudioMixerMemory(constant.Get(), constant.Size(), system, GetDefaultAudioMixerAllocator(), 0, 0);
    }
    ~MixerFixture()
    {
        DestroyAudioMixerMemory(memory, *constant.Get(), system, GetDefaultAudioMixerAllocator());
        system->release();
    }
};

void BM_UpdateAudioMixerClean_Ours(benchmark::State& state)
{
    MixerFixture fixture;
    if (fixture.memory == nullptr)
    {
        state.SkipWithError("the mixer was not made");
        return;
    }
    UpdateAudioMixer(*fixture.constant.Get(), *fixture.memory, fixture.system, 0.02f, 0.0f);
    for (auto _ : state)
    {
        UpdateAudioMixer(*fixture.constant.Get(), *fixture.memory, fixture.system, 0.02f, 0.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UpdateAudioMixerClean_Ours);

void BM_UpdateAudioMixerClean_Anchor(benchmark::State& state)
{
    MixerFixture fixture;
    const AudioMixerConstant& c = *fixture.constant.Get();
    AudioMixerMemory& m = *fixture.memory;
    int64_t work = 0;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < m.parameterCount; ++i)
            m.dirty[i] = m.values[i] != m.appliedValues[i];
        for (uint32_t g = 0; g < c.groupCount; ++g)
        {
            const AudioMixerGroupConstant& group = c.groups.Get()[g];
            work += m.dirty[group.volumeIndex] + m.dirty[group.pitchIndex];
        }
        for (uint32_t e = 0; e < c.effectCount; ++e)
        {
            const AudioMixerEffectConstant& effect = c.effects.Get()[e];
            if (m.effectStates[e].dsp == nullptr)
                continue;
            if (effect.wetLevelIndex != kAudioMixerNoIndex)
                work += m.dirty[effect.wetLevelIndex];
            for (uint32_t k = 0; k < effect.parameterCount; ++k)
                work += m.dirty[effect.parameterIndices.Get()[k]];
        }
        benchmark::DoNotOptimize(work);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UpdateAudioMixerClean_Anchor);

// ---- The fast power of two ----

std::vector<float> Exponents()
{
    std::vector<float> x(1024);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = -26.0f + 30.0f * float(i) / float(x.size()); // -80..+12 dB as 3.322996 x dB / 20
    return x;
}

void BM_FastExp2_Ours(benchmark::State& state)
{
    const std::vector<float> x = Exponents();
    std::vector<float> y(x.size());
    for (auto _ : state)
    {
        FastExp2Block(x.data(), y.data(), x.size());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(x.size()));
}
BENCHMARK(BM_FastExp2_Ours);

void BM_FastExp2OneAtATime(benchmark::State& state)
{
    const std::vector<float> x = Exponents();
    std::vector<float> y(x.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = FastExp2(x[i]);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(x.size()));
}
BENCHMARK(BM_FastExp2OneAtATime);

void BM_FastExp2_Anchor(benchmark::State& state)
{
    const std::vector<float> x = Exponents();
    std::vector<float> y(x.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = std::exp2(x[i]);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(x.size()));
}
BENCHMARK(BM_FastExp2_Anchor);
} // namespace

BENCHMARK_MAIN();

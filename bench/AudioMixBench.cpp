// The audio kit's mixer: 47 blocks (about a second) of 32 voices of mono PCM samples at pitch
// 1.05, each panned, in two groups with a volume each, mixed to stereo through the silent output
// (graph walk, per-block snapshot, mixer-thread hand-off), against a plain loop doing the same
// arithmetic on the same buffers: per voice the same linear resampling, the two pan gains and the
// group volume, summed into one stereo block of 1024 frames at a time. The realtime counter is
// seconds of sound mixed per second.
// ratio-target: AudioMix <= 1.5
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/SoundBank.h"

using namespace audiokit;

namespace
{
constexpr int kVoices = 32;
constexpr int kRate = 48000;
constexpr unsigned kBlock = 1024;
constexpr int kBlocks = 47;
constexpr uint32_t kFrames = 96000;
constexpr float kPitch = 1.05f;
constexpr float kQuarterPi = 0.785398163397448309616f;

std::vector<int16_t> Voice(int index)
{
    std::vector<int16_t> samples(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        samples[i] = int16_t(std::lrint(12000.0 * std::sin(2.0 * M_PI * (110.0 + 37.0 * index) * double(i) / kRate)));
    return samples;
}

float PanOf(int voice) { return -1.0f + 2.0f * float(voice) / float(kVoices - 1); }
float GroupVolume(int voice) { return voice % 2 == 0 ? 0.7f : 0.4f; }

struct Clock
{
    double seconds = 0;
    static double Read(void* clock) { return static_cast<Clock*>(clock)->seconds; }
};

void BM_AudioMix_Ours(benchmark::State& state)
{
    char folder[] = "/tmp/audiomixbench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    System* system = nullptr;
    System_Create(&system);
    Clock clock;
    system->setOutputClock(Clock::Read, &clock);
    system->init(64, 0, nullptr);
    ChannelGroup* groups[2];
    system->createChannelGroup("even", &groups[0]);
    system->createChannelGroup("odd", &groups[1]);
    groups[0]->setVolume(0.7f);
    groups[1]->setVolume(0.4f);
    std::vector<std::string> files;
    for (int v = 0; v < kVoices; ++v)
    {
        const std::vector<int16_t> samples = Voice(v);
        SoundBankInfo info;
        info.channels = 1;
        info.frequency = kRate;
        info.frameCount = kFrames;
        std::vector<uint8_t> bytes(size_t(SoundBankSize(info)));
        AppendSoundBank(info, samples.data(), bytes.data());
        files.push_back(std::string(folder) + "/voice" + std::to_string(v) + ".resS");
        FILE* file = fopen(files.back().c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
        Sound* sound = nullptr;
        system->createSound(files.back().c_str(), FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL, nullptr, &sound);
        Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
        channel->setChannelGroup(groups[v % 2]);
        channel->setFrequency(float(kRate) * kPitch);
        channel->setPan(PanOf(v));
        channel->setPaused(false);
    }
    long blocks = 0;
    for (auto _ : state)
    {
        blocks += kBlocks;
        clock.seconds = (double(blocks) + 0.5) * kBlock / kRate;
        system->update();
    }
    unsigned int hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    if ((uint64_t(hi) << 32 | lo) != uint64_t(blocks) * kBlock)
        state.SkipWithError("the mixer did not mix every block");
    state.counters["realtime"] = benchmark::Counter(double(kBlocks) * kBlock / kRate, benchmark::Counter::kIsIterationInvariantRate);
    system->release();
    for (const std::string& file : files)
        unlink(file.c_str());
    rmdir(folder);
}
BENCHMARK(BM_AudioMix_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AudioMix_Anchor(benchmark::State& state)
{
    std::vector<std::vector<float> > voices;
    for (int v = 0; v < kVoices; ++v)
    {
        const std::vector<int16_t> samples = Voice(v);
        std::vector<float> decoded(kFrames);
        for (uint32_t i = 0; i < kFrames; ++i)
            decoded[i] = float(samples[i]) / 32768.0f;
        voices.push_back(decoded);
    }
    std::vector<double> positions(kVoices, 0.0);
    std::vector<float> block(2 * kBlock), out(2 * kBlock);
    const double step = double(float(kRate) * kPitch) / double(kRate);
    for (auto _ : state)
    {
        for (int b = 0; b < kBlocks; ++b)
        {
            for (float& sample : block)
                sample = 0;
            for (int v = 0; v < kVoices; ++v)
            {
                const float* s = voices[size_t(v)].data();
                const float angle = (PanOf(v) + 1.0f) * kQuarterPi;
                const float left = std::cos(angle), right = std::sin(angle), volume = GroupVolume(v);
                double position = positions[size_t(v)];
                for (unsigned k = 0; k < kBlock; ++k)
                {
                    if (position >= double(kFrames))
                        position -= double(kFrames);
                    const int64_t i = int64_t(position);
                    const int64_t j = i + 1 < int64_t(kFrames) ? i + 1 : 0;
                    const float f = float(position - double(i));
                    const float value = s[i] + (s[j] - s[i]) * f;
                    block[2 * k] += (value * left) * volume;
                    block[2 * k + 1] += (value * right) * volume;
                    position += step;
                }
                positions[size_t(v)] = position;
            }
            out = block;
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["realtime"] = benchmark::Counter(double(kBlocks) * kBlock / kRate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AudioMix_Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();

// The audio kit's mixer: 47 blocks (about a second) of 32 voices of mono PCM samples at pitch
// 1.05, each panned, in two groups with a volume each, mixed to stereo through the silent output
// (graph walk, per-block snapshot, mixer-thread hand-off), against a plain loop doing the same
// arithmetic on the same buffers: per voice the same linear resampling, the two pan gains and the
// group volume, summed into one stereo block of 1024 frames at a time. The realtime counter is
// seconds of sound mixed per second.
// ratio-target: AudioMix <= 1.5
//
// A compressed Vorbis sample from a sound-bank container, opened and played for 10 s through the
// silent output (the channel decodes its own copy as it plays and mixes it centred), against decoding the same Ogg
// stream with ov_read_float in blocks of the mixer's length and adding each into a stereo block
// with the same two pan gains: opened and closed on the benchmark's thread, decoded and mixed on a
// thread of its own that the benchmark's thread waits for, as update waits for the mixer thread.
// ratio-target: VorbisSamplePlay <= 1.15
//
// Ranking 512 playing channels for 32 real voices in update (no block due), against computing the
// same audibility products (channel volume x 3D gain x the group chain's volumes and audibility
// factors, 0 when muted) from 512 plain records and partial-sorting them by priority, audibility
// and start order.
// ratio-target: VoiceRanking <= 1.5
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/SoundBank.h"
#include "Platform/AudioKit/VorbisEncoder.h"
#include "bench/MutexThreadPool.h"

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

// A mono container of 16-bit samples at the mixer's rate.
std::vector<uint8_t> PCMBank(const std::vector<int16_t>& samples)
{
    SoundBankInfo info;
    info.channels = 1;
    info.frequency = kRate;
    info.frameCount = uint32_t(samples.size());
    std::vector<uint8_t> bytes(size_t(SoundBankSize(info)));
    AppendSoundBank(info, samples.data(), bytes.data());
    return bytes;
}

std::string WriteScratch(const char* folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file != nullptr)
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    return path;
}

// Each side's timed step is out of line, so that an instruction count can be taken of it alone
// (valgrind --tool=callgrind --toggle-collect='*AudioMixOursStep*' --toggle-collect='*MixBlock*',
// the count over the step's calls; ours mixes on its mixer thread, whose blocks come with it).
__attribute__((noinline)) void AudioMixOursStep(System* system, Clock& clock, long& blocks)
{
    blocks += kBlocks;
    clock.seconds = (double(blocks) + 0.5) * kBlock / kRate;
    system->update();
}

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
        files.push_back(WriteScratch(folder, "voice" + std::to_string(v) + ".resS", PCMBank(Voice(v))));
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
        AudioMixOursStep(system, clock, blocks);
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

__attribute__((noinline)) void AudioMixAnchorStep(const std::vector<std::vector<float> >& voices, std::vector<double>& positions, std::vector<float>& block,
                                                  std::vector<float>& out)
{
    const double step = double(float(kRate) * kPitch) / double(kRate);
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
    for (auto _ : state)
        AudioMixAnchorStep(voices, positions, block, out);
    state.counters["realtime"] = benchmark::Counter(double(kBlocks) * kBlock / kRate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AudioMix_Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kVorbisSeconds = 10;
constexpr uint32_t kVorbisFrames = uint32_t(kVorbisSeconds * kRate);

// Ten seconds of a mono chord, encoded once for both sides.
const std::vector<uint8_t>& VorbisStream()
{
    static const std::vector<uint8_t> stream = [] {
        std::vector<float> samples(kVorbisFrames);
        for (uint32_t i = 0; i < kVorbisFrames; ++i)
            samples[i] = float(0.3 * std::sin(2.0 * M_PI * 220.0 * i / kRate) + 0.2 * std::sin(2.0 * M_PI * 331.0 * i / kRate));
        std::vector<uint8_t> bytes;
        std::string error;
        EncodeVorbis(samples.data(), kVorbisFrames, 1, kRate, 0.5f, 1, bytes, error);
        return bytes;
    }();
    return stream;
}

__attribute__((noinline)) bool VorbisSamplePlayOursStep(System* system, Clock& clock, const std::string& path, long& blocks)
{
    Sound* bank = nullptr;
    Sound* sound = nullptr;
    Channel* channel = nullptr;
    if (system->createSound(path.c_str(), FMOD_CREATECOMPRESSEDSAMPLE | FMOD_LOOP_OFF, nullptr, &bank) != FMOD_OK ||
        bank->getSubSound(0, &sound) != FMOD_OK || system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel) != FMOD_OK)
        return false;
    blocks += long(kVorbisFrames / kBlock);
    clock.seconds = (double(blocks) + 0.5) * kBlock / kRate;
    system->update();
    bank->release();
    return true;
}

void BM_VorbisSamplePlay_Ours(benchmark::State& state)
{
    char folder[] = "/tmp/audiomixbench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::vector<uint8_t>& ogg = VorbisStream();
    SoundBankInfo info;
    info.channels = 1;
    info.frequency = kRate;
    info.frameCount = kVorbisFrames;
    std::vector<uint8_t> bytes(size_t(SoundBankVorbisSize(ogg.size())));
    AppendSoundBankVorbis(info, ogg.data(), ogg.size(), bytes.data());
    const std::string path = WriteScratch(folder, "music.resS", bytes);
    System* system = nullptr;
    System_Create(&system);
    Clock clock;
    system->setOutputClock(Clock::Read, &clock);
    system->init(64, 0, nullptr);
    long blocks = 0;
    for (auto _ : state)
        if (!VorbisSamplePlayOursStep(system, clock, path, blocks))
        {
            state.SkipWithError("the container does not play");
            break;
        }
    state.counters["realtime"] = benchmark::Counter(double(kVorbisSeconds), benchmark::Counter::kIsIterationInvariantRate);
    system->release();
    unlink(path.c_str());
    rmdir(folder);
}
BENCHMARK(BM_VorbisSamplePlay_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

struct MemoryStream
{
    const uint8_t* bytes;
    size_t size, position;
    static size_t Read(void* into, size_t size, size_t count, void* source)
    {
        MemoryStream* self = static_cast<MemoryStream*>(source);
        const size_t items = size == 0 ? 0 : std::min(count, (self->size - self->position) / size);
        memcpy(into, self->bytes + self->position, items * size);
        self->position += items * size;
        return items;
    }
};

// The play's decoding and mixing of an opened stream, block by block to its end.
__attribute__((noinline)) void VorbisSamplePlayAnchorStep(OggVorbis_File& vf, std::vector<float>& buffer, std::vector<float>& block)
{
    const float left = std::cos(kQuarterPi), right = std::sin(kQuarterPi);
    for (;;)
    {
        size_t filled = 0;
        while (filled < kBlock)
        {
            float** planes = nullptr;
            int section = 0;
            const long got = ov_read_float(&vf, &planes, int(kBlock - filled), &section);
            if (got <= 0)
                break;
            memcpy(buffer.data() + filled, planes[0], size_t(got) * sizeof(float));
            filled += size_t(got);
        }
        if (filled == 0)
            break;
        for (float& sample : block)
            sample = 0;
        for (size_t k = 0; k < filled; ++k)
        {
            block[2 * k] += buffer[k] * left;
            block[2 * k + 1] += buffer[k] * right;
        }
        benchmark::DoNotOptimize(block.data());
    }
}

struct AnchorPlay
{
    OggVorbis_File vf;
    std::vector<float>& buffer;
    std::vector<float>& block;
    static void Run(void* play, size_t)
    {
        AnchorPlay* self = static_cast<AnchorPlay*>(play);
        VorbisSamplePlayAnchorStep(self->vf, self->buffer, self->block);
    }
};

// The engine opens (and checks) a sample on the caller's thread, hands the play's due blocks to its
// mixer thread and waits for them (two wake-ups across processors a play), and closes the sample's
// decoder on the caller's thread again. The plain side makes the same hand-off in its plainest
// form: the benchmark's thread opens the stream, posts the play's decoding and mixing to one
// worker through a mutex and a condition variable, waits for it, and closes the stream.
void BM_VorbisSamplePlay_Anchor(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = VorbisStream();
    std::vector<float> buffer(kBlock), block(2 * kBlock);
    MutexThreadPool mixer(1, 1);
    AnchorPlay play{{}, buffer, block};
    const ov_callbacks callbacks = {MemoryStream::Read, nullptr, nullptr, nullptr};
    for (auto _ : state)
    {
        MemoryStream stream{ogg.data(), ogg.size(), 0};
        if (ov_open_callbacks(&stream, &play.vf, nullptr, 0, callbacks) != 0)
        {
            state.SkipWithError("the stream does not open");
            break;
        }
        mixer.Submit(AnchorPlay::Run, &play, 0);
        mixer.WaitIdle();
        ov_clear(&play.vf);
    }
    state.counters["realtime"] = benchmark::Counter(double(kVorbisSeconds), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_VorbisSamplePlay_Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kRankedChannels = 512;
constexpr int kRealVoices = 32;

int PriorityOf(int channel) { return channel % 3 == 0 ? 64 : 128; }
float VolumeOf(int channel) { return 0.1f + float((channel * 37) % 101) / 101.0f; }

__attribute__((noinline)) void VoiceRankingOursStep(System* system)
{
    system->update(); // the clock stands: ranking and bookkeeping, no block
}

void BM_VoiceRanking_Ours(benchmark::State& state)
{
    char folder[] = "/tmp/audiomixbench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string path = WriteScratch(folder, "voice.resS", PCMBank(Voice(0)));
    System* system = nullptr;
    System_Create(&system);
    Clock clock;
    system->setOutputClock(Clock::Read, &clock);
    system->setSoftwareChannels(kRealVoices);
    system->init(kRankedChannels, 0, nullptr);
    ChannelGroup* groups[2];
    system->createChannelGroup("even", &groups[0]);
    system->createChannelGroup("odd", &groups[1]);
    groups[0]->setVolume(0.7f);
    groups[1]->setVolume(0.4f);
    Sound* bank = nullptr;
    Sound* sound = nullptr;
    system->createSound(path.c_str(), FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL, nullptr, &bank);
    bank->getSubSound(0, &sound);
    for (int c = 0; c < kRankedChannels; ++c)
    {
        Channel* channel = nullptr;
        if (system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel) != FMOD_OK)
        {
            state.SkipWithError("a channel does not start");
            break;
        }
        channel->setChannelGroup(groups[c % 2]);
        channel->setPriority(PriorityOf(c));
        channel->setVolume(VolumeOf(c));
        channel->setPaused(false);
    }
    for (auto _ : state)
        VoiceRankingOursStep(system);
    bank->release();
    system->release();
    unlink(path.c_str());
    rmdir(folder);
}
BENCHMARK(BM_VoiceRanking_Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();

struct GroupRecord
{
    float volume, audibility;
    bool mute;
    const GroupRecord* parent;
};

struct ChannelRecord
{
    int priority;
    float volume, gain3D, audibility;
    bool mute, isVirtual;
    uint64_t startedAt;
    const GroupRecord* group;
};

__attribute__((noinline)) void VoiceRankingAnchorStep(std::vector<ChannelRecord>& records, std::vector<ChannelRecord*>& playing)
{
    playing.clear();
    for (ChannelRecord& record : records)
    {
        float audibility = record.mute ? 0.0f : record.volume * record.gain3D;
        for (const GroupRecord* group = record.group; group != nullptr; group = group->parent)
            audibility *= group->mute ? 0.0f : group->volume * group->audibility;
        record.audibility = audibility;
        playing.push_back(&record);
    }
    std::partial_sort(playing.begin(), playing.begin() + kRealVoices, playing.end(), [](const ChannelRecord* a, const ChannelRecord* b) {
        if (a->priority != b->priority)
            return a->priority < b->priority;
        if (a->audibility != b->audibility)
            return a->audibility > b->audibility;
        return a->startedAt < b->startedAt;
    });
    for (size_t i = 0; i < playing.size(); ++i)
        playing[i]->isVirtual = i >= size_t(kRealVoices);
    benchmark::DoNotOptimize(playing.data());
}

void BM_VoiceRanking_Anchor(benchmark::State& state)
{
    const GroupRecord master{1.0f, 1.0f, false, nullptr};
    const GroupRecord groups[2] = {{0.7f, 1.0f, false, &master}, {0.4f, 1.0f, false, &master}};
    std::vector<ChannelRecord> records(kRankedChannels);
    for (int c = 0; c < kRankedChannels; ++c)
        records[size_t(c)] = ChannelRecord{PriorityOf(c), VolumeOf(c), 1.0f, 0.0f, false, false, uint64_t(c), &groups[c % 2]};
    std::vector<ChannelRecord*> playing;
    for (auto _ : state)
        VoiceRankingAnchorStep(records, playing);
}
BENCHMARK(BM_VoiceRanking_Anchor)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();

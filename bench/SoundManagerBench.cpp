// The sound manager's per-frame update with 256 live channels over 64 loaded sounds and nothing to
// change, against a plain loop over 256 channel records and 64 sound records that reads each one's
// load state and pending flag and asks its kit channel whether it plays; and the open of a
// preloaded 1 s mono 16-bit clip at 48 kHz from its container (GetHandle: the kit's container
// reader and the decode into its sample buffer, then the release), against pread of the same bytes
// and an int16-to-float loop into a buffer of the same size.
// ratio-target: SoundManagerUpdate <= 1.5
// ratio-target: OpenPreloadedClip <= 2.0
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/SoundBank.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "bench/EngineScope.h"

using namespace audiokit;

namespace
{
constexpr int kSounds = 64;
// With 64 sounds this gives the 256 channels that the update benchmark checks for.
constexpr int kChannelsPerSound = 4;
constexpr uint32_t kClipFrames = 48000;

std::string s_Folder;
std::vector<AudioClip*> s_Clips;
// Filled by main before the benchmarks run, and cleared there before the clips are deleted.
std::vector<SoundChannel> s_Channels;

// A container of a 1 s tone written to a file of the folder; the clip over it.
AudioClip* WriteClip(int index)
{
    std::vector<int16_t> samples(kClipFrames);
    // Values run from -10000 to 9999 and fit 16 bits, also before the subtraction, where the
    // maximum is 19999. The index shifts the pattern, so clips differ: sample 0 is -10000 in clip
    // 0 and -9989 in clip 1.
    for (uint32_t i = 0; i < kClipFrames; ++i)
        samples[i] = int16_t((i * 37 + uint32_t(index) * 11) % 20000) - 10000;
    SoundBankInfo info;
    info.channels = 1;
    info.frequency = 48000;
    info.frameCount = kClipFrames;
    // The info must be complete by now, since the buffer size is computed from it and the bank is
    // then written into that buffer.
    std::vector<uint8_t> bytes(size_t(SoundBankSize(info)));
    AppendSoundBank(info, samples.data(), bytes.data());
    const std::string path = s_Folder + "/clip" + std::to_string(index) + ".resS";
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return nullptr;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    AudioClip* clip = CreateObject<AudioClip>();
    // Must agree with the bank info above: 48 kHz, one channel, 16 bits, one second.
    clip->SetFormat(48000, 1, 16, 1.0f);
    StreamedResource resource;
    // The path kept here is used again by the open anchor to read the file and by main to delete
    // it.
    resource.m_Source = path.c_str();
    resource.m_Size = bytes.size();
    clip->SetResource(resource);
    return clip;
}

void BM_SoundManagerUpdate_Ours(benchmark::State& state)
{
    SoundManager* sounds = GetSoundManager();
    if (sounds == nullptr || s_Channels.size() != size_t(kSounds * kChannelsPerSound))
    {
        state.SkipWithError("the sounds were not set up");
        return;
    }
    for (auto _ : state)
    {
        sounds->Update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SoundManagerUpdate_Ours);

// The same records the update walks, as plain data.
struct ChannelRecord
{
    Channel* channel;
    uint32_t pending;
};
struct SoundRecord
{
    int loadState;
    bool hasPending;
};

void BM_SoundManagerUpdate_Anchor(benchmark::State& state)
{
    std::vector<ChannelRecord> channels;
    // Handles and pending flags are copied once before timing, so the loop walks compact records
    // instead of the channel objects.
    for (const SoundChannel& channel : s_Channels)
        channels.push_back({channel->GetFMODChannel(), channel->GetBuffer().pending});
    std::vector<SoundRecord> records;
    for (AudioClip* clip : s_Clips)
        records.push_back({clip->GetLoadState(), false});
    for (auto _ : state)
    {
        int playing = 0;
        for (ChannelRecord& record : channels)
        {
            bool isPlaying = false;
            // A record without a kit channel, or with bit 21 of its pending flags set, counts as
            // not playing and skips the kit call.
            if (record.channel != nullptr && (record.pending & (1u << 21)) == 0)
                record.channel->isPlaying(&isPlaying);
            playing += isPlaying;
        }
        int loaded = 0;
        // The whole condition is evaluated before the addition, so a record adds one only if its
        // state is 3 and nothing is pending.
        for (const SoundRecord& record : records)
            loaded += record.loadState == 3 && !record.hasPending;
        benchmark::DoNotOptimize(playing);
        benchmark::DoNotOptimize(loaded);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SoundManagerUpdate_Anchor);

void BM_OpenPreloadedClip_Ours(benchmark::State& state)
{
    SoundManager* sounds = GetSoundManager();
    AudioClip* clip = s_Clips.empty() ? nullptr : s_Clips[0];
    if (sounds == nullptr || clip == nullptr)
    {
        state.SkipWithError("the sounds were not set up");
        return;
    }
    // The mode is the same for each open, so it is computed once outside the timing.
    const uint32_t mode = clip->CalculateFMODMode();
    for (auto _ : state)
    {
        SoundHandle handle = sounds->GetHandle(clip->GetResource(), clip->GetSubsoundIndex(), mode, 0, clip, true);
        // The state is tested right after the call, so an iteration counts only if the clip is
        // loaded by the time GetHandle returns.
        if (handle.GetLoadState() != SoundHandle::kLoadLoaded)
        {
            state.SkipWithError("the clip did not open");
            break;
        }
        handle->Dispose();
        // Runs inside the timed iteration, so release work done by the manager's update is counted
        // with the open.
        sounds->Update();
    }
}
BENCHMARK(BM_OpenPreloadedClip_Ours);

void BM_OpenPreloadedClip_Anchor(benchmark::State& state)
{
    AudioClip* clip = s_Clips.empty() ? nullptr : s_Clips[0];
    if (clip == nullptr)
    {
        state.SkipWithError("the sounds were not set up");
        return;
    }
    const StreamedResource& resource = clip->GetResource();
    for (auto _ : state)
    {
        const int fd = open(resource.m_Source.c_str(), O_RDONLY);
        // Dividing by two turns payload bytes into 16-bit samples: 96,000 bytes after the header
        // give 48,000 samples.
        std::vector<int16_t> bytes(size_t(resource.m_Size - kSoundBankHeaderSize) / 2);
        // The read starts past the container header, counted from the resource's own offset in the
        // file.
        const ssize_t read = pread(fd, bytes.data(), bytes.size() * 2, off_t(resource.m_Offset + kSoundBankHeaderSize));
        close(fd);
        float* samples = static_cast<float*>(ZELKO_MALLOC_ALIGNED(kMemAudio, bytes.size() * sizeof(float), 16));
        // Scales 16-bit samples to the range from -1 to just below 1; -10000 becomes about -0.305.
        for (size_t i = 0; i < bytes.size(); ++i)
            samples[i] = float(bytes[i]) / 32768.0f;
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(samples);
        benchmark::ClobberMemory();
        // Allocating and freeing in each iteration makes the buffer's cost part of the anchor.
        ZELKO_FREE(kMemAudio, samples);
    }
}
BENCHMARK(BM_OpenPreloadedClip_Anchor);
} // namespace

int main(int argc, char** argv)
{
    // Declared first so that it outlives the objects created and deleted below.
    EngineScope engine;
    // A writable array is required, because mkdtemp replaces the X characters in place with the
    // name it chose.
    char folder[] = "/tmp/soundbench.XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    s_Folder = folder;
    AudioManager* audio = CreateObject<AudioManager>();
    SetManagerInTable(kAudioManagerSlot, audio);
    if (!audio->InitFMOD(0))
        return 1;
    for (int i = 0; i < kSounds; ++i)
    {
        AudioClip* clip = WriteClip(i);
        if (clip == nullptr || !clip->LoadAudioData())
            return 1;
        s_Clips.push_back(clip);
        for (int c = 0; c < kChannelsPerSound; ++c)
            s_Channels.push_back(clip->CreateChannel(true));
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Teardown runs in reverse of the setup: channels, then clips, then the audio manager.
    s_Channels.clear();
    for (AudioClip* clip : s_Clips)
    {
        // Copied before the clip is deleted, because the resource holding the path belongs to the
        // clip.
        const std::string path = clip->GetResource().m_Source.c_str();
        DeleteObject(clip);
        remove(path.c_str());
    }
    s_Clips.clear();
    DeleteObject(audio);
    SetManagerInTable(kAudioManagerSlot, nullptr);
    // rmdir removes only an empty folder, so the clip files have to be gone first.
    rmdir(folder);
    return 0;
}

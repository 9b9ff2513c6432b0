// A clip's routed audio track heard through the audio kit: the loader's tap queues the clip's
// samples into the track's provider, a kit channel plays the provider into the output, and the
// output recorder's WAV file holds the clip's tone where the media clock puts it.
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>
#include "Classes/Zelko/AVFoundationMediaLoader.h"
#include "Classes/Zelko/AVFoundationVideoPlayback.h"
#include "Modules/Audio/AudioOutputRecorder.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSampleProviderChannel.h"
#include "Modules/Audio/Tests/AudioMixerTestSupport.h"
#include "Platform/AudioKit/WavFile.h"
#include "Platform/Media/MediaPlayerClock.h"
#include "Platform/Media/MediaTimeSource.h"
#include "Platform/Media/Tests/MediaTestClip.h"
#include "Platform/Media/Tests/MediaTestPump.h"
#include "Runtime/Threading/Thread.h"

using namespace mediasw;

namespace
{
constexpr int kRate = 48000;
constexpr int kBlock = 1024;

class MediaLoaderAudioOutput : public RunningAudioFixture
{
protected:
    void SetUp() override
    {
        RunningAudioFixture::SetUp();
        SetCurrentThreadAsMainThread();
        m_Clock = std::make_shared<ManualMediaTimeSource>();
        m_Clock->Set(20.0);
        SetMediaTimeSource(m_Clock);
    }
    void TearDown() override
    {
        m_Playback.reset();
        SetMediaTimeSource(nullptr);
        RunningAudioFixture::TearDown();
    }
    bool PumpUntil(const std::function<bool()>& done)
    {
        return PumpMediaUntil(done, [this] { m_Playback->Update(); });
    }

    std::shared_ptr<ManualMediaTimeSource> m_Clock;
    std::unique_ptr<AVFoundationVideoPlayback> m_Playback;
};
}

TEST_F(MediaLoaderAudioOutput, AToneStartingAtHalfASecondIsRecordedWhereTheClockMappingPutsIt)
{
    TestClipDescription clip;
    clip.frameCount = 15;
    clip.toneStartSeconds = 0.5;
    const std::string clipPath = m_Folder.PathOf("tone.mkv");
    std::string error;
    ASSERT_TRUE(WriteTestClip(clip, clipPath, &error)) << error;

    AudioOutputRecorder recorder;
    const std::string wavPath = m_Folder.PathOf("output.wav");
    ASSERT_EQ(recorder.Attach(m_System, core::string(wavPath.c_str())), audiokit::FMOD_OK);

    m_Playback.reset(new AVFoundationVideoPlayback(false));
    VideoTrackOutput track;
    track.enabled = true;
    track.directOutput = true; // through the engine, into the track's provider
    m_Playback->GetTrackOutputs().push_back(track);
    int ready = 0;
    m_Playback->GetLoader().SetReadyCallback([](void* target) { ++*static_cast<int*>(target); }, &ready);
    ASSERT_TRUE(m_Playback->GetLoader().OpenWithURL(core::string(clipPath.c_str())));
    ASSERT_TRUE(PumpUntil([&] { return ready > 0; }));
    AudioSampleProvider* provider = m_Playback->GetTrackSampleProvider(0).Get();
    ASSERT_NE(provider, nullptr);
    m_Playback->GetLoader().Play();
    ASSERT_TRUE(PumpUntil([] { return true; }));
    // Two slices ahead before the channel starts, so that the provider never runs dry.
    m_Clock->Advance(2.0 * kBlock / kRate);
    MediaPlayerClock::Get().Sync();
    ASSERT_GE(provider->GetBufferedFrames(), uint32_t(kBlock));
    AudioSampleProviderChannel* channel = CreateAudioSampleProviderChannel(provider->GetId());
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(channel->GetSoundChannel()->GetFMODChannel()->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume()), audiokit::FMOD_OK);
    const uint64_t startFrame = recorder.FramesWritten();

    // Block by block: the clip's clock moves one block on, its passed slices reach the provider,
    // and the kit mixes one block of the output out of it. Media time t (from the play) is output
    // frame startFrame + t * rate, after the provider's silent lead-in.
    const int blocks = kRate / kBlock;
    for (int i = 0; i < blocks; ++i)
    {
        m_Clock->Advance(double(kBlock) / kRate);
        MediaPlayerClock::Get().Sync();
        AdvanceBlocks(1);
    }
    DestroyAudioSampleProviderChannel(channel);
    recorder.Close();

    audiokit::WavFile file;
    ASSERT_TRUE(audiokit::WavFile::Load(wavPath, file, error)) << error;
    ASSERT_EQ(file.channels, 2u);
    ASSERT_EQ(file.sampleRate, uint32_t(kRate));
    std::vector<float> left(file.FrameCount());
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = file.samples[2 * i];

    // The tone's first 4096 samples as the clip holds them, slid over the recording: the
    // normalised correlation peaks where the tone starts.
    const int window = 4096;
    const int64_t toneStart = int64_t(clip.toneStartSeconds * kRate);
    std::vector<float> tone(window);
    double toneEnergy = 0.0;
    for (int i = 0; i < window; ++i)
    {
        tone[i] = TestClipToneSample(clip, toneStart + i);
        toneEnergy += double(tone[i]) * tone[i];
    }
    double best = 0.0;
    int64_t bestLag = -1;
    for (int64_t lag = 0; lag + window <= int64_t(left.size()); ++lag)
    {
        double dot = 0.0;
        double energy = 0.0;
        for (int i = 0; i < window; ++i)
        {
            dot += double(left[size_t(lag + i)]) * tone[i];
            energy += double(left[size_t(lag + i)]) * left[size_t(lag + i)];
        }
        const double normalised = energy > 0.0 ? dot / std::sqrt(energy * toneEnergy) : 0.0;
        if (normalised > best)
            best = normalised, bestLag = lag;
    }
    EXPECT_GE(best, 0.9) << "the recording holds the clip's tone";
    const int64_t expected = int64_t(startFrame) + toneStart + int64_t(AudioSampleProvider::kFadeFrames);
    EXPECT_LE(std::llabs(bestLag - expected), kBlock) << "at " << bestLag << ", where the clock puts it at " << expected;
    // Before the tone starts the clip is silent.
    double before = 0.0;
    for (int64_t i = int64_t(startFrame); i < expected - kBlock; ++i)
        before = std::max(before, double(std::fabs(left[size_t(i)])));
    EXPECT_LT(before, 1e-4);
}

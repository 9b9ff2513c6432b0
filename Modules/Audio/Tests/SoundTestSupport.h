#pragma once
// What the sound manager's, channels' and clips' tests share: the audio manager started on the
// silent output with a capture attached and a call log that records every channel call, and clips
// over sound-bank containers written into the test's folder. Frame runs what the player runs each
// frame: the audio manager's update (the kit's update) and then the sound manager's. On the test's
// thread.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Modules/Audio/Tests/AudioManagerTestSupport.h"
#include "Platform/AudioKit/Tests/KitCallRecorder.h"
#include "Platform/AudioKit/Tests/RecordingAudioOutput.h"

// The kit recorder's fault hook, logging every call on a channel whatever the channel.
class ChannelCallLog : public KitCallRecorder
{
public:
    explicit ChannelCallLog(audiokit::System* system) : KitCallRecorder(system) {}
    audiokit::FMOD_RESULT OnCall(const void* object, const char* call, const char* arguments) override;
    std::vector<std::string> ChannelCalls() const;
    void ClearChannelCalls();

private:
    mutable std::mutex m_ChannelLock;
    std::vector<std::string> m_ChannelCalls;
};

class SoundTest : public AudioManagerFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The manager started at rate (0: the kit's 48000 Hz), blocks of 1024 frames.
    void Start(int rate = 0);
    // n blocks of mixing at the running rate, then the sound manager's update.
    void Frame(int blocks = 1);
    // A clip over a container of the samples written to a file of its own (after 32 bytes of
    // something else, so its range does not start the file).
    AudioClip* MakeClip(const std::vector<int16_t>& samples, int rate, int channels, int loadType = SampleClip::kDecompressOnLoad,
                        bool preload = true, bool background = false, const char* file = nullptr);
    // A clip over bytes as they are (a damaged container, a Vorbis one).
    AudioClip* MakeClipOver(const std::vector<uint8_t>& container, int rate, int channels, float length, int loadType, int compression,
                            const char* file);
    SoundManager& Sounds() { return *GetSoundManager(); }
    size_t Count(List& list) const;
    uint64_t DSPClock() const;

    audiokit::System* m_System = nullptr;
    RecordingAudioOutput m_Capture;
    ChannelCallLog* m_Calls = nullptr;
    std::vector<AudioClip*> m_Clips;
    int m_Rate = 48000;
    long m_Frames = 0;
    int m_Files = 0;
};

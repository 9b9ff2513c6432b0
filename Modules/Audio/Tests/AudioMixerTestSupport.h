#pragma once
// What the provider, mixer-runtime and routing tests share: the audio manager started on the
// silent output with a capture attached, and kit channels of a unit that plays a constant, played
// straight into a channel group. On the test's thread.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/Audio/Tests/AudioManagerTestSupport.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/Tests/RecordingAudioOutput.h"

class RunningAudioFixture : public AudioManagerFixture
{
protected:
    void SetUp() override;
    // The left channel of the last block captured (0 before any).
    float LastLeft() const;

    audiokit::System* m_System = nullptr;
    RecordingAudioOutput m_Capture;
};

// A stereo kit channel whose every sample is value; released (its channel ended) with the object.
struct ConstantSource
{
    float value = 0.5f;
    audiokit::DSP* dsp = nullptr;

    ConstantSource() = default;
    explicit ConstantSource(float v) : value(v) {}
    ConstantSource(const ConstantSource&) = delete;
    ConstantSource& operator=(const ConstantSource&) = delete;
    ~ConstantSource() { Stop(); }

    void Play(audiokit::System* system, audiokit::ChannelGroup* group);
    void Stop();
};

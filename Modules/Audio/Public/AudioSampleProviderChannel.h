#pragma once
// A provider played as a kit channel: a kit DSP whose read callback (on the mixer thread) consumes
// the provider's frames into each output block, played paused as a channel and then started
// through a sound channel, so that an audio source or the output can host it. The provider pads
// with silence from then on. Live channels sit in a registry (main thread, no lock) so that the
// kit's close can detach them all. Main thread, except the read callback.
#include <cstdint>
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Platform/AudioKit/AudioKit.h"

class AudioSampleProviderChannel
{
public:
    AudioSampleProviderChannel() = default;
    ~AudioSampleProviderChannel() = default;
    AudioSampleProviderChannel(const AudioSampleProviderChannel&) = delete;
    AudioSampleProviderChannel& operator=(const AudioSampleProviderChannel&) = delete;

    audiokit::DSP* GetDSP() const { return m_Dsp; }
    const SoundChannel& GetSoundChannel() const { return m_SoundChannel; }
    AudioSampleProvider* GetProvider() const { return m_SampleProvider.Get(); }

    // The kit's read callback: 33 (internal error) without a channel or provider, else the block
    // filled from the provider and 0. The input block is ignored.
    static audiokit::FMOD_RESULT Read(audiokit::FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                                      int outChannels);

private:
    friend AudioSampleProviderChannel* CreateAudioSampleProviderChannel(uint32_t providerId);
    friend void DestroyAudioSampleProviderChannel(AudioSampleProviderChannel* channel);
    friend void DetachAllProviderChannels();

    audiokit::DSP* m_Dsp = nullptr;
    SoundChannel m_SoundChannel;
    AudioSampleProviderRef m_SampleProvider;
};

// A started channel for the provider of that id; null while audio is off or without a running
// kit, for an unknown id, or when the kit refuses (each failure logged, what was made freed).
AudioSampleProviderChannel* CreateAudioSampleProviderChannel(uint32_t providerId);
// Stops the kit channel, releases the DSP and lets go of the provider; null is ignored.
void DestroyAudioSampleProviderChannel(AudioSampleProviderChannel* channel);
// At the kit's close: every live channel forgets its kit channel and DSP, which go with the kit.
void DetachAllProviderChannels();
// How many channels are live (tests).
size_t GetAudioSampleProviderChannelCount();

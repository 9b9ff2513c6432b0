/*
 * Plays an engine sample provider through FMOD by wrapping it in a custom DSP whose read callback
 * pulls samples from the provider. Creation builds the wrapper, the DSP and a kit channel that
 * plays it, then hands that channel to a SoundChannel handle; a failed creation goes through the
 * same destroy routine as a normal teardown. The DSP finds its wrapper through its user data, so a
 * wrapper must outlive its DSP. A set made on first use holds the live wrappers, which lets
 * DetachAllProviderChannels drop their kit pointers in one pass.
 */
#include "Modules/Audio/Public/AudioSampleProviderChannel.h"
#include <cstring>
#include <set>
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StlAllocator.h"

using namespace audiokit;

namespace
{
constexpr const char* kAudioSampleProviderChannelUnit = "Modules/Audio/Public/AudioSampleProviderChannel";
#define KIT_CALL(call) AUDIO_KIT_CALL(kAudioSampleProviderChannelUnit, call)

typedef std::set<AudioSampleProviderChannel*, std::less<AudioSampleProviderChannel*>, StlAllocator<AudioSampleProviderChannel*, kMemAudioId> >
    ChannelRegistry;
ChannelRegistry* s_Channels = nullptr;

ChannelRegistry& GetChannels()
{
    if (s_Channels == nullptr)
        s_Channels = ZELKO_NEW(ChannelRegistry, kMemAudio)();
    return *s_Channels;
}

void DestroyChannels(void*)
{
    // Frees the set alone; the wrappers it points to are not deleted here.
    if (s_Channels != nullptr)
        ZELKO_DELETE(s_Channels, kMemAudio);
}

InitCleanupRegistry::Node s_ChannelsNode;
RegisterInitCleanup s_ChannelsRegistration(s_ChannelsNode, nullptr, &DestroyChannels, 0);
} // namespace

FMOD_RESULT AudioSampleProviderChannel::Read(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int inChannels, int)
{
    // Stays null unless the kit fills it in, so the test below also catches a DSP without user
    // data.
    AudioSampleProviderChannel* channel = nullptr;
    DSP* dsp = reinterpret_cast<DSP*>(state->instance);
    if (KIT_CALL(dsp->getUserData((void**)&channel)) != FMOD_OK || channel == nullptr || !channel->m_SampleProvider)
        return FMOD_ERR_INTERNAL;
    // The buffer holds length frames for each channel, so 512 frames of 2 channels ask for 1024
    // floats. A negative channel count becomes 0, as the cast to size_t would turn it into a huge
    // number.
    channel->m_SampleProvider->ConsumeSampleFrames(out, size_t(length) * size_t(inChannels > 0 ? inChannels : 0));
    return FMOD_OK;
}

AudioSampleProviderChannel* CreateAudioSampleProviderChannel(uint32_t providerId)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return nullptr;
    System* system = manager->GetFMODSystem();
    AudioSampleProviderChannel* channel = ZELKO_NEW(AudioSampleProviderChannel, kMemAudio)();
    const bool found = AcquireAudioSampleProvider(providerId, channel->m_SampleProvider);
    // Registered before the DSP exists, so the failure path can hand a half-built wrapper to
    // DestroyAudioSampleProviderChannel, which unregisters and deletes it.
    GetChannels().insert(channel);
    bool made = false;
    if (found)
    {
        AudioSampleProvider* provider = channel->m_SampleProvider.Get();
        if (!provider->GetPadWithSilence())
        {
            // The first frames this channel plays fade in after the lead-in.
            provider->MarkFadedOut();
            provider->SetPadWithSilence(true);
        }
        FMOD_DSP_DESCRIPTION dspDesc;
        memset(&dspDesc, 0, sizeof(dspDesc));
        strcpy(dspDesc.name, "AudioSampleProviderChannel");
        dspDesc.channels = provider->GetChannelCount();
        dspDesc.read = &AudioSampleProviderChannel::Read;
        dspDesc.userdata = channel;
        DSP* customDsp = nullptr;
        Channel* customChannel = nullptr;
        KIT_CALL(system->createDSP(&dspDesc, &customDsp));
        if (customDsp != nullptr)
        {
            channel->m_Dsp = customDsp;
            // Starts paused, so the mode, the rate and the SoundChannel handle are in place before
            // SetPaused(false) lets it sound.
            KIT_CALL(system->playDSP(FMOD_CHANNEL_FREE, customDsp, true, &customChannel));
            if (customChannel == nullptr)
            {
                KIT_CALL(customDsp->release());
                // Cleared so the destroy routine does not release the same DSP again.
                channel->m_Dsp = nullptr;
            }
        }
        if (customChannel != nullptr)
        {
            const FMOD_MODE mode = FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL;
            KIT_CALL(customChannel->setMode(mode));
            AudioSampleProvider* m_SampleProvider = provider; // the call as its failure report names it
            KIT_CALL(customChannel->setFrequency(m_SampleProvider->GetSampleRate()));
            channel->m_SoundChannel = SoundChannel::Create(SoundHandle(), true);
            channel->m_SoundChannel->SetFMODChannel(customChannel);
            channel->m_SoundChannel->SetPaused(false);
            made = true;
        }
    }
    if (!made)
    {
        DestroyAudioSampleProviderChannel(channel);
        return nullptr;
    }
    return channel;
}

void DestroyAudioSampleProviderChannel(AudioSampleProviderChannel* channel)
{
    if (channel == nullptr)
        return;
    // Order matters: the channel stops first, then its DSP is released, and only then do the
    // provider and the wrapper go, since Read reaches both through the DSP's user data.
    if (SoundChannelInstance* instance = channel->m_SoundChannel.GetInstance())
        instance->Stop();
    channel->m_SoundChannel = SoundChannel();
    if (channel->m_Dsp != nullptr)
        KIT_CALL(channel->m_Dsp->release());
    channel->m_Dsp = nullptr;
    GetChannels().erase(channel);
    channel->m_SampleProvider.Reset();
    ZELKO_DELETE(channel, kMemAudio);
}

void DetachAllProviderChannels()
{
    if (s_Channels == nullptr)
        return;
    for (AudioSampleProviderChannel* channel : *s_Channels)
    {
        // Neither stopped nor released: a later DestroyAudioSampleProviderChannel then finds no
        // instance and no DSP, and just unregisters and deletes the wrapper.
        channel->m_SoundChannel = SoundChannel();
        channel->m_Dsp = nullptr; // the kit frees its units when it closes
    }
}

size_t GetAudioSampleProviderChannelCount()
{
    return s_Channels != nullptr ? s_Channels->size() : 0;
}

#undef KIT_CALL

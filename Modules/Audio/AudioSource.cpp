#include "Modules/Audio/Public/AudioSource.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

RTTI AudioBehaviour::s_TypeRecord;
RTTI AudioSource::s_TypeRecord;
RTTI AudioListener::s_TypeRecord;

namespace
{
float s_MasterVolume = 1.0f;

float ClampedVolume(float volume, float previous)
{
    return std::isnan(volume) ? previous : std::clamp(volume, 0.0f, 1.0f);
}
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = ClampedVolume(volume, m_Volume);
}

void AudioSource::SetClip(int32_t clipInstanceID)
{
    if (clipInstanceID != m_Clip)
        m_Playing = false;
    m_Clip = clipInstanceID;
}

void AudioSource::Play()
{
    m_Playing = m_Clip != 0;
}

void AudioSource::Stop()
{
    m_Playing = false;
}

void AudioSource::PlayOneShot(int32_t clipInstanceID, float volumeScale)
{
    if (clipInstanceID == 0)
        return;
    m_OneShots.push_back(OneShot{clipInstanceID, volumeScale * m_Volume});
}

void AudioSource::PlaySampleProviderChannel(Object&, AudioSampleProviderChannel*)
{
    // Routing a channel into the source's group needs the mixer; while the audio system is
    // disabled there is nothing to play.
}

float AudioListener::GetMasterVolume()
{
    return s_MasterVolume;
}

void AudioListener::SetMasterVolume(float volume)
{
    s_MasterVolume = ClampedVolume(volume, s_MasterVolume);
}

void AudioBehaviour::RegisterClass()
{
    RegisterObjectClassOf<AudioBehaviour>("AudioBehaviour", "", "Audio", 180, kClassFlagAbstract);
}

void AudioSource::RegisterClass()
{
    RegisterObjectClassOf<AudioSource>("AudioSource", "", "Audio", 82, kClassFlagNone);
}

void AudioListener::RegisterClass()
{
    RegisterObjectClassOf<AudioListener>("AudioListener", "", "Audio", 81, kClassFlagNone);
}

namespace
{
void ResetMasterVolume(void*)
{
    s_MasterVolume = 1.0f;
}
InitCleanupRegistry::Node s_MasterVolumeNode;
RegisterInitCleanup s_MasterVolumeRegistration(s_MasterVolumeNode, &ResetMasterVolume, &ResetMasterVolume, 0);
}

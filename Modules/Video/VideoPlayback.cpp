#include "Modules/Video/VideoPlayback.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
const AudioSampleProviderRef s_EmptyProvider;

bool IsAudioSource(const Object& object)
{
    const RTTI* audioSource = FindTypeByName("AudioSource", kFindTypeCaseSensitive);
    return audioSource != nullptr && object.IsDerivedFrom(*audioSource);
}
}

Object* GetTrackTargetAudioSource(const VideoTrackOutput& track)
{
    Object* object = Object::IDToPointer(track.targetAudioSource);
    return object != nullptr && IsAudioSource(*object) ? object : nullptr;
}

VideoPlayback::VideoPlayback() : m_Tracks(kMemVideo)
{
}

VideoPlayback::~VideoPlayback()
{
    for (size_t i = 0; i < m_Tracks.size(); ++i)
        DestroyAudioSampleProviderChannel(m_Tracks[i].channel);
}

bool VideoPlayback::HasTrackAudioTarget(uint16_t index) const
{
    if (index >= m_Tracks.size())
        return false;
    const VideoTrackOutput& track = m_Tracks[index];
    return track.directOutput || GetTrackTargetAudioSource(track) != nullptr;
}

bool VideoPlayback::IsTrackEnabled(uint16_t index) const
{
    return index < m_Tracks.size() && m_Tracks[index].enabled;
}

const AudioSampleProviderRef& VideoPlayback::GetTrackSampleProvider(uint16_t index) const
{
    if (index < m_Tracks.size() && m_Tracks[index].configured)
        return m_Tracks[index].provider;
    return s_EmptyProvider;
}

uint32_t VideoPlayback::GetTrackSampleProviderId(uint16_t index) const
{
    const AudioSampleProviderRef& provider = GetTrackSampleProvider(index);
    return provider ? provider->GetId() : 0;
}

bool VideoPlayback::ConfigureTrackOutput(uint16_t index, uint32_t channelCount, uint32_t sampleRate)
{
    if (channelCount == 0 || sampleRate == 0)
        return true;
    if (index >= m_Tracks.size() || !m_Tracks[index].enabled)
        return false;
    VideoTrackOutput& track = m_Tracks[index];
    const uint32_t id = CreateAudioSampleProvider(uint16_t(channelCount), sampleRate);
    if (!AcquireAudioSampleProvider(id, track.provider))
        return false;
    track.provider->SetReadEnabled(IsAudioSampleOutputEnabled());

    bool configured = false;
    if (track.audioSourceOutput)
    {
        if (Object* source = GetTrackTargetAudioSource(track))
        {
            track.channel = CreateAudioSampleProviderChannel(id);
            if (track.channel != nullptr)
                AudioSource::PlaySampleProviderChannel(*source, track.channel);
        }
        configured = track.channel != nullptr;
    }
    else if (track.directOutput)
        configured = true;
    else
    {
        track.channel = CreateAudioSampleProviderChannel(id);
        configured = track.channel != nullptr;
    }
    track.configured = configured;
    return configured;
}

void VideoPlayback::RefreshTrackSampleFrameCounts()
{
    for (size_t i = 0; i < m_Tracks.size(); ++i)
        if (m_Tracks[i].provider)
            m_Tracks[i].availableFrames = m_Tracks[i].provider->GetAvailableFrameCount();
}

void VideoPlayback::DiscardTrackBacklogs()
{
    for (size_t i = 0; i < m_Tracks.size(); ++i)
        if (m_Tracks[i].provider)
            m_Tracks[i].provider->DiscardBufferedFrames();
}

#pragma once
#include <cstdint>
#include <memory>
#include "Platform/Media/AVAssetTrack.h"
#include "Platform/Media/CMTime.h"
#include "Platform/Media/MTAudioProcessingTap.h"

namespace mediasw
{
// How one audio track is mixed: its tap and its volume from a time on. Filled by its maker before
// the mix is given to an item; read by the item's audio afterwards.
class AVMutableAudioMixInputParameters
{
public:
    static std::shared_ptr<AVMutableAudioMixInputParameters> audioMixInputParametersWithTrack(const AVAssetTrack& track)
    {
        std::shared_ptr<AVMutableAudioMixInputParameters> parameters(new AVMutableAudioMixInputParameters());
        parameters->m_Track = track;
        return parameters;
    }
    const AVAssetTrack& track() const { return m_Track; }
    int32_t trackID() const { return m_Track.trackID; }
    const MTAudioProcessingTapRef& audioTapProcessor() const { return m_Tap; }
    void setAudioTapProcessor(const MTAudioProcessingTapRef& tap) { m_Tap = tap; }
    void setVolume(float volume, const CMTime& atTime)
    {
        m_Volume = volume;
        m_VolumeTime = atTime;
    }
    float volume() const { return m_Volume; }

private:
    AVMutableAudioMixInputParameters() = default;

    AVAssetTrack m_Track;
    MTAudioProcessingTapRef m_Tap;
    float m_Volume = 1.0f;
    CMTime m_VolumeTime = kCMTimeZero;
};
}

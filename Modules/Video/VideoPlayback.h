#pragma once
#include <cstdint>
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSampleProviderChannel.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;

// How one audio track of a playing clip leaves the video: to a target audio source, directly, or
// through a sample-provider channel of its own; and the provider once configured.
struct VideoTrackOutput
{
    int32_t targetAudioSource = 0;      // instance ID of the AudioSource, 0 for none
    bool audioSourceOutput = false;     // play through the target audio source
    AudioSampleProviderChannel* channel = nullptr;
    AudioSampleProviderRef provider;
    bool enabled = false;               // output the track at all
    bool configured = false;
    bool directOutput = false;          // output without a channel of its own
    uint32_t availableFrames = 0;       // the provider's available frames at the last refresh
};

// The platform-independent part of a video playback object: the table of its clip's audio tracks,
// one entry per track in track order, and turning entries into live sample providers. The table
// takes no lock: it is filled and configured on the thread that opens the clip, and read (enabled
// flags, frame-count refreshes) from the audio tap's thread afterwards.
class VideoPlayback
{
public:
    virtual ~VideoPlayback();
    // Whether configured providers hand their samples on (the provider's output flag).
    virtual bool IsAudioSampleOutputEnabled() const = 0;

    dynamic_array<VideoTrackOutput>& GetTrackOutputs() { return m_Tracks; }

    bool HasTrackAudioTarget(uint16_t index) const;
    bool IsTrackEnabled(uint16_t index) const;
    // The entry's provider once configured, else an empty reference.
    const AudioSampleProviderRef& GetTrackSampleProvider(uint16_t index) const;
    uint32_t GetTrackSampleProviderId(uint16_t index) const;
    // True without change for 0 channels or a sample rate of 0; false for an index past the end or
    // a disabled track; otherwise whether the track could be configured.
    bool ConfigureTrackOutput(uint16_t index, uint32_t channelCount, uint32_t sampleRate);
    void RefreshTrackSampleFrameCounts();
    // Every entry with a provider drops what was queued into it so far (after a seek or a loop,
    // so the consumer plays nothing of the old position).
    void DiscardTrackBacklogs();

protected:
    VideoPlayback();

private:
    dynamic_array<VideoTrackOutput> m_Tracks;
};

// The track's target audio source: null for ID 0 or when no AudioSource has the ID any more.
Object* GetTrackTargetAudioSource(const VideoTrackOutput& track);

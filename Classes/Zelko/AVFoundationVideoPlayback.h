#pragma once
#include <cstdint>
#include <memory>
#include "Classes/Zelko/PlayerPriv.h"
#include "Modules/Video/VideoPlayback.h"
#include "Runtime/Utilities/CoreString.h"

// The engine's playback of one clip through the media loader: owns the loader and the record the
// loader reads, keeps the clip's audio-track table (the base), flushes the loader's update queue
// and answers the loader's audio-track questions by track index. Main thread, except the track
// questions, which the loader's audio taps ask on the audio thread.
class AVFoundationVideoPlayback : public VideoPlayback
{
public:
    explicit AVFoundationVideoPlayback(bool hasSplitAlpha = false);
    ~AVFoundationVideoPlayback() override;

    bool IsAudioSampleOutputEnabled() const override { return true; }

    AVFoundationMediaLoader& GetLoader() { return *m_Loader; }
    PlayerPriv& GetPlayerPriv() { return m_Priv; }
    // Runs the loader's queued work (the main thread, each frame).
    void Update();

    // The loader's questions by audio-track index.
    bool IsTrackEnabled(uint16_t index) const { return VideoPlayback::IsTrackEnabled(index); }
    bool TrackHasAudioOutput(uint16_t index) const { return HasTrackAudioTarget(index); }
    bool SetupTrackAudio(uint16_t index, uint16_t channelCount, uint32_t sampleRate) { return ConfigureTrackOutput(index, channelCount, sampleRate); }
    uint32_t TrackSampleProviderId(uint16_t index) const { return GetTrackSampleProviderId(index); }

private:
    PlayerPriv m_Priv;
    std::unique_ptr<AVFoundationMediaLoader> m_Loader;
};

#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>
#include "Platform/Media/MTAudioProcessingTap.h"

namespace mediasw
{
class AVMutableAudioMix;
class AVURLAsset;
class MediaAudioStream;
struct AVPlayerItemTrack;

// The heard audio tracks of a playing item: each tap gets its track's decoded samples in slices
// of a fixed size as the item's source time passes their end, and after a seek (or a loop) one
// slice with an invalid range before the samples from the new position. The item's other audio
// tracks (direct ones) play their slices, at the mix's volume for them, on an audio device of the
// layer's own while their switch is on, when the direct output is enabled; otherwise they are
// dropped. Advance runs on the layer's clock thread; Seek may come from any thread and takes
// effect at the next Advance.
class MediaItemAudio
{
public:
    static constexpr int64_t kSliceFrames = 1024;
    static constexpr int64_t kMaximumFrames = 4096;

    // The item's audio tracks that no tap of the mix takes are played directly (when enabled).
    MediaItemAudio(const std::shared_ptr<AVURLAsset>& source, const std::shared_ptr<AVMutableAudioMix>& mix,
                   const std::vector<std::shared_ptr<AVPlayerItemTrack>>& itemTracks);
    // Whether anything is heard (a tap or a direct track): an item keeps no audio otherwise.
    bool HearsAnything() const { return !m_Tapped.empty(); }
    ~MediaItemAudio();
    MediaItemAudio(const MediaItemAudio&) = delete;
    MediaItemAudio& operator=(const MediaItemAudio&) = delete;

    void Advance(double sourceSeconds);
    void Seek(double sourceSeconds);

private:
    struct Tapped;
    void Produce(Tapped& tapped, double sourceSeconds);

    std::shared_ptr<AVURLAsset> m_Source;
    std::vector<std::unique_ptr<Tapped>> m_Tapped;
    std::mutex m_SeekMutex;
    bool m_SeekAsked = false;
    double m_SeekSeconds = 0.0;
};
}

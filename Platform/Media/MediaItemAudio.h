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

// The tapped audio tracks of a playing item: each tap gets the track's decoded samples in slices
// of a fixed size as the item's source time passes their end, and after a seek (or a loop) one
// slice with an invalid range before the samples from the new position. Advance runs on the
// layer's clock thread; Seek may come from any thread and takes effect at the next Advance.
class MediaItemAudio
{
public:
    static constexpr int64_t kSliceFrames = 1024;
    static constexpr int64_t kMaximumFrames = 4096;

    MediaItemAudio(const std::shared_ptr<AVURLAsset>& source, const std::shared_ptr<AVMutableAudioMix>& mix);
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

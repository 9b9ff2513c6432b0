#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Platform/Media/AVAsset.h"
#include "Platform/Media/CMTime.h"
#include "Platform/Media/MediaObservers.h"
#include "Platform/Media/NSError.h"

namespace mediasw
{
class AVMutableAudioMix;
class AVPlayer;
class AVPlayerItemVideoOutput;
class MediaItemAudio;
class MediaItemDecoder;
struct MediaDecodedFrame;

enum AVPlayerItemStatus
{
    AVPlayerItemStatusUnknown = 0,
    AVPlayerItemStatusReadyToPlay = 1,
    AVPlayerItemStatusFailed = 2,
};

extern const char* const AVAudioTimePitchAlgorithmTimeDomain;
extern const char* const AVAudioTimePitchAlgorithmVarispeed;

// An asset track as an item plays it: the item's switch for it (read by the clock thread).
struct AVPlayerItemTrack
{
    AVAssetTrack assetTrack;
    std::atomic<bool> enabled{true};
    void setEnabled(bool value) { enabled.store(value); }
};

// The playing state of an asset: its status ("status", observed: unknown until its decode thread
// has opened the clip and decoded the first picture, then ready or failed with an error), its
// time line (the item time moves at the player's rate on the installed time source, between 0 and
// the asset's duration), its end and stall notifications, its tracks' switches and its video
// outputs. Seeks land exactly on their target, which lies within any tolerance. Observations,
// notifications and seek completions arrive on the layer's notification queue. Any thread: the
// state is under the item's lock.
class AVPlayerItem : public std::enable_shared_from_this<AVPlayerItem>
{
public:
    // Null for a null asset.
    static std::shared_ptr<AVPlayerItem> playerItemWithAsset(const std::shared_ptr<AVAsset>& asset);
    ~AVPlayerItem();

    const std::shared_ptr<AVAsset>& asset() const { return m_Asset; }
    AVPlayerItemStatus status() const;
    std::shared_ptr<NSError> error() const;
    const std::vector<std::shared_ptr<AVPlayerItemTrack>>& tracks() const { return m_Tracks; }
    CMTime duration() const;
    CMTime currentTime() const;
    bool canStepForward() const;
    // Moves a paused item on by whole pictures (a count of 0 or below does nothing).
    void stepByCount(int count);

    void addOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output);
    void removeOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output);
    std::vector<std::shared_ptr<AVPlayerItemVideoOutput>> outputs() const;

    // The mix's taps get the tapped tracks' samples as the clock passes them (see
    // MTAudioProcessingTap); null removes the mix.
    void setAudioMix(const std::shared_ptr<AVMutableAudioMix>& mix);
    std::shared_ptr<AVMutableAudioMix> audioMix() const;

    void setAudioTimePitchAlgorithm(const std::string& algorithm);
    std::string audioTimePitchAlgorithm() const;

    // "status" (new value: the status) with NSKeyValueObservingOptionInitial delivering the
    // current value at once.
    void addObserver(const std::string& keyPath, uint32_t options, void* context, MediaObservers::Callback callback);
    void removeObserver(const std::string& keyPath, void* context);
    // AVPlayerItemDidPlayToEndTimeNotification, AVPlayerItemPlaybackStalledNotification.
    uint64_t addNotificationObserver(const char* name, MediaObservers::Callback callback);
    void removeNotificationObserver(uint64_t id);

    // What the player and the outputs use.
    void AttachPlayer(const std::shared_ptr<AVPlayer>& player);
    void SetRate(float rate);
    void SeekTo(const CMTime& itemTime, std::function<void(bool)> completion);
    // The picture shown at the item time; false when none is.
    bool FrameAtItemTime(const CMTime& itemTime, MediaDecodedFrame* frame);
    void ClockTick(double now);
    // Posts a stall when the decoder waits for bytes the item's time has passed; the item then
    // holds still until it is sought.
    void CheckStall(double now);

private:
    explicit AVPlayerItem(const std::shared_ptr<AVAsset>& asset);
    void Start();
    double SecondsAt(double now) const;
    void Reanchor(double now);
    void Opened(bool ok, const std::shared_ptr<NSError>& error);

    const std::shared_ptr<AVAsset> m_Asset;
    std::vector<std::shared_ptr<AVPlayerItemTrack>> m_Tracks;
    std::unique_ptr<MediaItemDecoder> m_Decoder;
    MediaObservers m_Observers;
    // Held while the tapped audio advances or is replaced.
    mutable std::mutex m_AudioMutex;
    std::shared_ptr<AVMutableAudioMix> m_AudioMix;
    std::unique_ptr<MediaItemAudio> m_Audio;

    mutable std::mutex m_Mutex;
    AVPlayerItemStatus m_Status = AVPlayerItemStatusUnknown;
    std::shared_ptr<NSError> m_Error;
    std::weak_ptr<AVPlayer> m_Player;
    std::vector<std::shared_ptr<AVPlayerItemVideoOutput>> m_Outputs;
    std::string m_PitchAlgorithm;
    double m_AnchorSeconds = 0.0;
    CMTime m_AnchorTime = kCMTimeZero; // the anchor as it was set, answered exactly while still
    double m_AnchorNow = 0.0;
    float m_Rate = 0.0f;
    bool m_EndPosted = false;
    bool m_Stalled = false;
    double m_FrameSeconds = 0.0;
};
}

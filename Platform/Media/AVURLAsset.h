#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Platform/Media/AVAsset.h"
#include "Platform/Media/AVAssetTrack.h"
#include "Platform/Media/CMTime.h"
#include "Platform/Media/NSError.h"
#include "Platform/Media/NSURL.h"

namespace mediasw
{
class AVAssetResourceLoader;

enum AVKeyValueStatus
{
    AVKeyValueStatusUnknown = 0,
    AVKeyValueStatusLoading = 1,
    AVKeyValueStatusLoaded = 2,
    AVKeyValueStatusFailed = 3,
    AVKeyValueStatusCancelled = 4,
};

// The option of precise durations: accepted and kept; the layer's durations are always the
// demuxer's own.
extern const char* const AVURLAssetPreferPreciseDurationAndTimingKey;

// A clip at a URL whose properties load on request. Keys ("tracks", "playable", "duration") load
// asynchronously on the layer's loading queue by probing the clip with libavformat once; each key
// then reads loaded, or failed with the probe's error; an unknown key fails alone. Until a key has
// loaded its property reads as empty (no tracks, not playable), but for the duration, which any
// probe knows (a read of it answers as a synchronous load would). Opens file URLs and plain
// paths; http and https are left to loopback addresses only ("web-loopback-only"); other schemes
// are read through the resource loader's delegate, and refused without one. Any thread: the
// state is under the asset's lock and the completion runs on the loading queue.
class AVURLAsset : public AVAsset, public std::enable_shared_from_this<AVURLAsset>
{
public:
    typedef std::map<std::string, bool> Options;

    // Null for a null URL.
    static std::shared_ptr<AVURLAsset> initWithURL(const std::shared_ptr<NSURL>& url, const Options& options);
    ~AVURLAsset();

    const std::shared_ptr<NSURL>& URL() const { return m_URL; }
    // Serves the bytes of a URL the layer cannot open itself, through its delegate.
    const std::shared_ptr<AVAssetResourceLoader>& resourceLoader() const { return m_ResourceLoader; }
    bool prefersPreciseDuration() const { return m_PreferPrecise; }

    void loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> completion);
    // The key's status now; the error of a failed key through error when given.
    AVKeyValueStatus statusOfValueForKey(const std::string& key, std::shared_ptr<NSError>* error) const;

    bool isPlayable() const override;
    CMTime duration() const override;
    std::vector<AVAssetTrack> tracks() const override;
    std::shared_ptr<AVURLAsset> SourceAsset() const override;

    // The demuxer's name for the clip's source (a path or an http address), empty when the URL
    // cannot be opened by the layer (its bytes then come through the resource loader).
    std::string DemuxerSourceName() const;

private:
    AVURLAsset(const std::shared_ptr<NSURL>& url, bool preferPrecise);
    // On the loading queue: probes the clip once and records what it found.
    void Probe();

    const std::shared_ptr<NSURL> m_URL;
    const bool m_PreferPrecise;
    const std::shared_ptr<AVAssetResourceLoader> m_ResourceLoader;
    mutable std::mutex m_Mutex;
    bool m_Probed = false;
    std::shared_ptr<NSError> m_ProbeError;
    std::map<std::string, AVKeyValueStatus> m_KeyStatus;
    std::map<std::string, std::shared_ptr<NSError>> m_KeyErrors;
    bool m_Playable = false;
    CMTime m_Duration = kCMTimeInvalid;
    std::vector<AVAssetTrack> m_Tracks;
};
}

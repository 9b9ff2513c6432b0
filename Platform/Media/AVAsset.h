#pragma once
#include <memory>
#include <vector>
#include "Platform/Media/AVAssetTrack.h"
#include "Platform/Media/CMTime.h"

namespace mediasw
{
class AVURLAsset;

// What a player item plays: a clip's tracks and duration, and where its samples come from (the
// URL asset whose clip is decoded, and how many seconds of that clip pass in one second of this
// asset's time). Immutable views of loaded state, or guarded by the asset's own lock; any thread.
class AVAsset
{
public:
    virtual ~AVAsset();
    virtual CMTime duration() const = 0;
    virtual std::vector<AVAssetTrack> tracks() const = 0;
    virtual bool isPlayable() const = 0;
    std::vector<AVAssetTrack> tracksWithMediaType(const char* mediaType) const;

    // Null when nothing was put into the asset.
    virtual std::shared_ptr<AVURLAsset> SourceAsset() const = 0;
    virtual double SourceSecondsPerSecond() const { return 1.0; }
};
}

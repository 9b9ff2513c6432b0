#pragma once
#include <memory>
#include <mutex>
#include "Platform/Media/AVAsset.h"
#include "Platform/Media/CMTimeRange.h"
#include "Platform/Media/NSError.h"

namespace mediasw
{
// A clip's time range put into a timeline of its own, and scaled: its tracks are the source
// asset's, its duration the scaled one, and one of its seconds covers source duration / scaled
// duration seconds of the clip. Holds one inserted range at time 0 (what the media loader makes);
// scaling applies to the whole timeline. Any thread: guarded by its own lock.
class AVMutableComposition : public AVAsset
{
public:
    static std::shared_ptr<AVMutableComposition> composition();

    // False with an error for an asset whose tracks and duration have not loaded, an invalid or
    // empty range, a range outside the asset, an insertion not at time 0 or a second insertion.
    bool insertTimeRange(const CMTimeRange& range, const std::shared_ptr<AVURLAsset>& asset, const CMTime& atTime, std::shared_ptr<NSError>* error);
    // Scales the timeline's whole range to duration; another range or a duration that is not a
    // positive number is ignored.
    void scaleTimeRange(const CMTimeRange& range, const CMTime& duration);

    CMTime duration() const override;
    std::vector<AVAssetTrack> tracks() const override;
    bool isPlayable() const override;
    std::shared_ptr<AVURLAsset> SourceAsset() const override;
    double SourceSecondsPerSecond() const override;

private:
    AVMutableComposition() = default;

    mutable std::mutex m_Mutex;
    std::shared_ptr<AVURLAsset> m_Source;
    CMTimeRange m_SourceRange = kCMTimeRangeZero;
    CMTime m_Duration = kCMTimeZero;
};
}

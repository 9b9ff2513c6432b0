#include "Platform/Media/AVMutableComposition.h"
#include "Platform/Media/AVURLAsset.h"

namespace mediasw
{
std::shared_ptr<AVMutableComposition> AVMutableComposition::composition()
{
    return std::shared_ptr<AVMutableComposition>(new AVMutableComposition());
}

bool AVMutableComposition::insertTimeRange(const CMTimeRange& range, const std::shared_ptr<AVURLAsset>& asset, const CMTime& atTime,
                                           std::shared_ptr<NSError>* error)
{
    const auto fail = [error](const char* text) {
        if (error != nullptr)
            *error = NSError::Make(AVFoundationErrorDomain, AVErrorUnknown, text);
        return false;
    };
    if (!asset || asset->statusOfValueForKey("tracks", nullptr) != AVKeyValueStatusLoaded || !CMTimeIsNumeric(asset->duration()))
        return fail("The asset's tracks and duration have not loaded.");
    if (!CMTimeRangeIsValid(range) || !CMTimeIsNumeric(range.start) || !CMTimeIsNumeric(range.duration) || CMTimeCompare(range.duration, kCMTimeZero) <= 0)
        return fail("The time range is empty or not valid.");
    if (CMTimeCompare(range.start, kCMTimeZero) < 0 || CMTimeCompare(CMTimeRangeGetEnd(range), asset->duration()) > 0)
        return fail("The time range lies outside the asset.");
    if (CMTimeCompare(atTime, kCMTimeZero) != 0)
        return fail("Only an insertion at the start is supported.");
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Source)
        return fail("The composition already holds a range.");
    m_Source = asset;
    m_SourceRange = range;
    m_Duration = range.duration;
    if (error != nullptr)
        *error = nullptr;
    return true;
}

void AVMutableComposition::scaleTimeRange(const CMTimeRange& range, const CMTime& duration)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Source || CMTimeCompare(range.start, kCMTimeZero) != 0 || CMTimeCompare(range.duration, m_Duration) != 0)
        return;
    if (!CMTimeIsNumeric(duration) || CMTimeCompare(duration, kCMTimeZero) <= 0)
        return;
    m_Duration = duration;
}

CMTime AVMutableComposition::duration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Duration;
}

std::vector<AVAssetTrack> AVMutableComposition::tracks() const
{
    std::shared_ptr<AVURLAsset> source = SourceAsset();
    return source ? source->tracks() : std::vector<AVAssetTrack>();
}

bool AVMutableComposition::isPlayable() const
{
    std::shared_ptr<AVURLAsset> source = SourceAsset();
    return source && source->isPlayable();
}

std::shared_ptr<AVURLAsset> AVMutableComposition::SourceAsset() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Source;
}

double AVMutableComposition::SourceSecondsPerSecond() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const double scaled = CMTimeGetSeconds(m_Duration);
    return m_Source && scaled > 0.0 ? CMTimeGetSeconds(m_SourceRange.duration) / scaled : 1.0;
}
}

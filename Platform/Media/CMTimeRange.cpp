/*
 * Builds time ranges without checking them and answers questions about them through CMTimeCompare
 * and CMTimeAdd, testing validity only when a range is used.
 */
#include "Platform/Media/CMTimeRange.h"

namespace mediasw
{
const CMTimeRange kCMTimeRangeZero = { kCMTimeZero, kCMTimeZero };
const CMTimeRange kCMTimeRangeInvalid = { kCMTimeInvalid, kCMTimeInvalid };

CMTimeRange CMTimeRangeMake(const CMTime& start, const CMTime& duration)
{
    return CMTimeRange{ start, duration };
}

bool CMTimeRangeIsValid(const CMTimeRange& range)
{
    // The epoch must be 0 before the comparison means anything, since a negative duration in epoch
    // 1 would rank above zero. Infinite and indefinite durations pass.
    return CMTimeIsValid(range.start) && CMTimeIsValid(range.duration) && range.duration.epoch == 0 &&
        CMTimeCompare(range.duration, kCMTimeZero) >= 0;
}

CMTime CMTimeRangeGetEnd(const CMTimeRange& range)
{
    if (!CMTimeRangeIsValid(range))
        return kCMTimeInvalid;
    return CMTimeAdd(range.start, range.duration);
}

bool CMTimeRangeContainsTime(const CMTimeRange& range, const CMTime& time)
{
    if (!CMTimeRangeIsValid(range) || !CMTimeIsValid(time))
        return false;
    // A range from 2 s lasting 3 s holds 2 s but not 5 s; a zero duration holds nothing.
    return CMTimeCompare(range.start, time) <= 0 && CMTimeCompare(time, CMTimeRangeGetEnd(range)) < 0;
}

bool CMTimeRangeEqual(const CMTimeRange& a, const CMTimeRange& b)
{
    return CMTimeCompare(a.start, b.start) == 0 && CMTimeCompare(a.duration, b.duration) == 0;
}
}

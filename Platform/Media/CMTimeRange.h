#pragma once
#include "Platform/Media/CMTime.h"

namespace mediasw
{
// A span of media time: a start and a duration. Valid when both times are valid, the duration is
// not negative and its epoch is 0. Plain value type, any thread.
struct CMTimeRange
{
    CMTime start;
    CMTime duration;
};

extern const CMTimeRange kCMTimeRangeZero;
extern const CMTimeRange kCMTimeRangeInvalid;

CMTimeRange CMTimeRangeMake(const CMTime& start, const CMTime& duration);
bool CMTimeRangeIsValid(const CMTimeRange& range);
// start + duration; invalid for an invalid range.
CMTime CMTimeRangeGetEnd(const CMTimeRange& range);
// start <= time < end; false for an invalid range or time.
bool CMTimeRangeContainsTime(const CMTimeRange& range, const CMTime& time);
bool CMTimeRangeEqual(const CMTimeRange& a, const CMTimeRange& b);
}

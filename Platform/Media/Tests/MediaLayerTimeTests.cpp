#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include "Platform/Media/CMTime.h"
#include "Platform/Media/CMTimeRange.h"

using namespace mediasw;

namespace
{
void ExpectTime(const CMTime& t, int64_t value, int32_t timescale, uint32_t flags, const char* what)
{
    EXPECT_EQ(t.value, value) << what;
    EXPECT_EQ(t.timescale, timescale) << what;
    EXPECT_EQ(t.flags, flags) << what;
}
const uint32_t kValid = kCMTimeFlags_Valid;
const uint32_t kRounded = kCMTimeFlags_Valid | kCMTimeFlags_HasBeenRounded;
}

TEST(MediaLayerTime, MakingTimesChecksTheTimescaleAndRoundsSeconds)
{
    ExpectTime(CMTimeMake(3, 600), 3, 600, kValid, "plain");
    EXPECT_FALSE(CMTimeIsValid(CMTimeMake(3, 0)));
    EXPECT_FALSE(CMTimeIsValid(CMTimeMake(3, -30)));
    ExpectTime(CMTimeMakeWithSeconds(1.5, 600), 900, 600, kValid, "exact");
    ExpectTime(CMTimeMakeWithSeconds(0.0125, 30), 0, 30, kRounded, "below half a tick");
    ExpectTime(CMTimeMakeWithSeconds(-0.05, 30), -2, 30, kRounded, "halves go away from zero");
    EXPECT_FALSE(CMTimeIsValid(CMTimeMakeWithSeconds(std::nan(""), 600)));
    EXPECT_FALSE(CMTimeIsValid(CMTimeMakeWithSeconds(1.0, 0)));
    EXPECT_TRUE(CMTimeIsPositiveInfinity(CMTimeMakeWithSeconds(INFINITY, 600)));
    EXPECT_TRUE(CMTimeIsNegativeInfinity(CMTimeMakeWithSeconds(-INFINITY, 600)));
    // Too many ticks for 64 bits at the preferred timescale: a coarser one, marked rounded.
    const CMTime huge = CMTimeMakeWithSeconds(1e13, 1000000000);
    EXPECT_TRUE(CMTimeIsNumeric(huge));
    EXPECT_LT(huge.timescale, 1000000000);
    EXPECT_NE(huge.flags & kCMTimeFlags_HasBeenRounded, 0u);
    EXPECT_NEAR(CMTimeGetSeconds(huge), 1e13, 1e13 * 1e-12);

    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMTimeMake(-45, 30)), -1.5);
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeInvalid)));
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeIndefinite)));
    EXPECT_EQ(CMTimeGetSeconds(kCMTimePositiveInfinity), INFINITY);
    EXPECT_EQ(CMTimeGetSeconds(kCMTimeNegativeInfinity), -INFINITY);
    // The numeric test is flags & 0x1d == 1.
    EXPECT_TRUE(CMTimeIsNumeric(kCMTimeZero));
    EXPECT_TRUE(CMTimeIsNumeric(CMTimeMakeWithSeconds(0.01, 30)));
    for (const CMTime& t : { kCMTimeInvalid, kCMTimeIndefinite, kCMTimePositiveInfinity, kCMTimeNegativeInfinity })
        EXPECT_FALSE(CMTimeIsNumeric(t)) << t.flags;
}

TEST(MediaLayerTime, MultiplyingIsExactUntilTheValueOverflows)
{
    ExpectTime(CMTimeMultiply(CMTimeMake(7, 30), 4), 28, 30, kValid, "times 4");
    ExpectTime(CMTimeMultiply(CMTimeMake(7, 30), -2), -14, 30, kValid, "negative");
    const CMTime big = CMTimeMultiply(CMTimeMake(std::numeric_limits<int64_t>::max() / 2, 1 << 20), 8);
    EXPECT_TRUE(CMTimeIsNumeric(big));
    EXPECT_LT(big.timescale, 1 << 20);
    EXPECT_NE(big.flags & kCMTimeFlags_HasBeenRounded, 0u);
    EXPECT_NEAR(CMTimeGetSeconds(big) / (double(std::numeric_limits<int64_t>::max() / 2) * 8.0 / double(1 << 20)), 1.0, 1e-9);
    EXPECT_TRUE(CMTimeIsPositiveInfinity(CMTimeMultiply(CMTimeMake(std::numeric_limits<int64_t>::max(), 1), 4)));

    EXPECT_TRUE(CMTimeIsNegativeInfinity(CMTimeMultiply(kCMTimePositiveInfinity, -3)));
    EXPECT_TRUE(CMTimeIsIndefinite(CMTimeMultiply(kCMTimeNegativeInfinity, 0)));
    EXPECT_FALSE(CMTimeIsValid(CMTimeMultiply(kCMTimeInvalid, 2)));
    EXPECT_TRUE(CMTimeIsIndefinite(CMTimeMultiply(kCMTimeIndefinite, 2)));

    ExpectTime(CMTimeMultiplyByFloat64(CMTimeMake(1000, 600), 0.5), 500, 600, kValid, "halved");
    ExpectTime(CMTimeMultiplyByFloat64(CMTimeMake(1001, 600), 0.5), 501, 600, kRounded, "halved and rounded");
    EXPECT_FALSE(CMTimeIsValid(CMTimeMultiplyByFloat64(CMTimeMake(1, 600), std::nan(""))));
    EXPECT_TRUE(CMTimeIsNegativeInfinity(CMTimeMultiplyByFloat64(CMTimeMake(1, 600), -INFINITY)));
    EXPECT_TRUE(CMTimeIsIndefinite(CMTimeMultiplyByFloat64(kCMTimeZero, INFINITY)));
    EXPECT_TRUE(CMTimeIsPositiveInfinity(CMTimeMultiplyByFloat64(kCMTimeNegativeInfinity, -0.5)));
    EXPECT_TRUE(CMTimeIsNumeric(CMTimeMultiplyByFloat64(CMTimeMake(std::numeric_limits<int64_t>::max(), 1 << 30), 100.0)));
}

TEST(MediaLayerTime, AddingFindsACommonTimescale)
{
    ExpectTime(CMTimeAdd(CMTimeMake(1, 2), CMTimeMake(1, 3)), 5, 6, kValid, "lcm");
    ExpectTime(CMTimeSubtract(CMTimeMake(1, 2), CMTimeMake(1, 3)), 1, 6, kValid, "lcm, less");
    ExpectTime(CMTimeAdd(CMTimeMake(3, 600), CMTimeMake(2, 600)), 5, 600, kValid, "one timescale");
    // Two large coprime timescales: their product does not fit, the larger is used, rounded.
    const CMTime mixed = CMTimeAdd(CMTimeMake(1, 1000003), CMTimeMake(1, 999983));
    EXPECT_EQ(mixed.timescale, 1000003);
    EXPECT_EQ(mixed.value, 2);
    EXPECT_NE(mixed.flags & kCMTimeFlags_HasBeenRounded, 0u);

    EXPECT_FALSE(CMTimeIsValid(CMTimeAdd(kCMTimePositiveInfinity, kCMTimeNegativeInfinity)));
    EXPECT_FALSE(CMTimeIsValid(CMTimeSubtract(kCMTimePositiveInfinity, kCMTimePositiveInfinity)));
    EXPECT_TRUE(CMTimeIsNegativeInfinity(CMTimeSubtract(kCMTimeZero, kCMTimePositiveInfinity)));
    EXPECT_TRUE(CMTimeIsPositiveInfinity(CMTimeAdd(CMTimeMake(5, 1), kCMTimePositiveInfinity)));
    EXPECT_TRUE(CMTimeIsIndefinite(CMTimeAdd(kCMTimeIndefinite, CMTimeMake(5, 1))));
    EXPECT_FALSE(CMTimeIsValid(CMTimeAdd(kCMTimeInvalid, kCMTimeIndefinite)));

    ExpectTime(CMTimeConvertScale(CMTimeMake(1, 3), 600), 200, 600, kValid, "exact scale");
    ExpectTime(CMTimeConvertScale(CMTimeMake(1, 7), 30), 4, 30, kRounded, "rounded scale");
}

TEST(MediaLayerTime, ComparingOrdersKindsThenEpochsThenValues)
{
    // Lowest first; each row equals itself and is below every later row.
    const CMTime ordered[] = {
        kCMTimeNegativeInfinity,
        CMTimeMake(-1, 1),
        CMTimeMake(1, 3),
        CMTimeMake(1000, 2999),
        CMTimeMakeWithEpoch(0, 1, 1),
        kCMTimeIndefinite,
        kCMTimePositiveInfinity,
        kCMTimeInvalid,
    };
    const size_t count = sizeof(ordered) / sizeof(ordered[0]);
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < count; ++j)
            EXPECT_EQ(CMTimeCompare(ordered[i], ordered[j]), i < j ? -1 : (i > j ? 1 : 0)) << i << " " << j;
    EXPECT_EQ(CMTimeCompare(CMTimeMake(1, 2), CMTimeMake(300, 600)), 0);
    // Cross products of extreme values do not overflow.
    EXPECT_EQ(CMTimeCompare(CMTimeMake(std::numeric_limits<int64_t>::max(), 3), CMTimeMake(std::numeric_limits<int64_t>::max(), 2)), -1);
}

TEST(MediaLayerTime, RangesHaveAnEndAndHoldTheirStartButNotTheirEnd)
{
    const CMTimeRange range = CMTimeRangeMake(CMTimeMake(1, 2), CMTimeMake(3, 2));
    EXPECT_TRUE(CMTimeRangeIsValid(range));
    EXPECT_EQ(CMTimeCompare(CMTimeRangeGetEnd(range), CMTimeMake(2, 1)), 0);
    EXPECT_TRUE(CMTimeRangeContainsTime(range, CMTimeMake(1, 2)));
    EXPECT_TRUE(CMTimeRangeContainsTime(range, CMTimeMake(1999, 1000)));
    EXPECT_FALSE(CMTimeRangeContainsTime(range, CMTimeMake(2, 1)));
    EXPECT_FALSE(CMTimeRangeContainsTime(range, kCMTimeInvalid));
    EXPECT_FALSE(CMTimeRangeIsValid(kCMTimeRangeInvalid));
    EXPECT_FALSE(CMTimeIsValid(CMTimeRangeGetEnd(kCMTimeRangeInvalid)));
    EXPECT_FALSE(CMTimeRangeIsValid(CMTimeRangeMake(kCMTimeZero, CMTimeMake(-1, 30))));
    EXPECT_TRUE(CMTimeRangeIsValid(kCMTimeRangeZero));
    EXPECT_FALSE(CMTimeRangeContainsTime(kCMTimeRangeZero, kCMTimeZero));
    EXPECT_TRUE(CMTimeRangeEqual(range, CMTimeRangeMake(CMTimeMake(300, 600), CMTimeMake(900, 600))));
    EXPECT_FALSE(CMTimeRangeEqual(range, kCMTimeRangeZero));
}

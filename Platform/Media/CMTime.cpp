/*
 * Builds, rescales, adds, multiplies and compares rational media times. Operations first settle
 * invalid, infinite and indefinite operands by their flags, because only numeric times may reach
 * the arithmetic. Integer operations then form one wide fraction and finish in MakeFromRatio,
 * while those that involve a double finish in FromDouble. Both give up timescale when a value is
 * too large, mark the loss in the flags and end at an infinity if even timescale 1 is too fine.
 * MakeFromRatio returns epoch 0, so its callers put the epoch back; FromDouble is handed it.
 */
#include "Platform/Media/CMTime.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <utility>

namespace mediasw
{
const CMTime kCMTimeInvalid = { 0, 0, 0, 0 };
const CMTime kCMTimeZero = { 0, 1, kCMTimeFlags_Valid, 0 };
const CMTime kCMTimePositiveInfinity = { 0, 0, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0 };
const CMTime kCMTimeNegativeInfinity = { 0, 0, kCMTimeFlags_Valid | kCMTimeFlags_NegativeInfinity, 0 };
const CMTime kCMTimeIndefinite = { 0, 0, kCMTimeFlags_Valid | kCMTimeFlags_Indefinite, 0 };

namespace
{
// The largest product is in AddSigned: the sum of two 64-bit values, each times a 31-bit
// timescale, times a third timescale. That stays within 2^126, so it cannot overflow here.
typedef __int128 WideValue;

const WideValue kMaxValue = std::numeric_limits<int64_t>::max();
const WideValue kMinValue = std::numeric_limits<int64_t>::min();

bool FitsValue(WideValue v)
{
    return v >= kMinValue && v <= kMaxValue;
}

// numerator / denominator rounded to nearest, halves away from zero; denominator > 0.
WideValue DivideRounded(WideValue numerator, WideValue denominator)
{
    // Integer division truncates toward zero and the remainder takes the numerator's sign. For -7
    // / 2 the quotient is -3 and the remainder -1; twice 1 reaches 2, so the result moves away
    // from zero to -4. For 7 / 3 twice 1 stays below 3 and the result is 2.
    WideValue quotient = numerator / denominator;
    const WideValue remainder = numerator % denominator;
    const WideValue twice = remainder < 0 ? -2 * remainder : 2 * remainder;
    if (twice >= denominator)
        quotient += numerator < 0 ? -1 : 1;
    return quotient;
}

// The time of numerator / denominator ticks at the timescale (denominator > 0). Where the value
// does not fit, the timescale is halved until it does (a halved odd timescale is not exactly half,
// so the value is recomputed from the ticks each time) and the time is marked rounded.
CMTime MakeFromRatio(WideValue numerator, WideValue denominator, int32_t timescale, bool exactSoFar)
{
    // An operand rounded earlier keeps its mark even when this division leaves no remainder.
    bool rounded = !exactSoFar || numerator % denominator != 0;
    WideValue value = DivideRounded(numerator, denominator);
    if (!FitsValue(value))
    {
        const long double ticks = static_cast<long double>(numerator) / static_cast<long double>(denominator);
        const int32_t original = timescale;
        const long double limit = 9223372036854775808.0L;
        long double scaled = ticks;
        // 2^64 ticks at timescale 600 become 2^63 at 300, still one more than fits, and then 2^62
        // at 150, where the loop stops.
        while (std::fabs(std::round(scaled)) >= limit && timescale > 1)
        {
            timescale /= 2;
            scaled = ticks * timescale / original;
        }
        // With the timescale down to 1 there is nothing left to halve. Since a numeric input can
        // thus come out infinite, callers test CMTimeIsNumeric before they touch the result's
        // epoch or flags.
        if (std::fabs(std::round(scaled)) >= limit)
            return numerator < 0 ? kCMTimeNegativeInfinity : kCMTimePositiveInfinity;
        value = WideValue(std::round(scaled));
        rounded = true;
    }
    CMTime result = CMTimeMake(int64_t(value), timescale);
    if (rounded)
        result.flags |= kCMTimeFlags_HasBeenRounded;
    return result;
}

// Rounds ticks counted at the timescale to a whole value. The timescale is tested before the
// infinities, so infinite ticks at timescale 0 are invalid, not infinite.
CMTime FromDouble(double ticks, int32_t timescale, int64_t epoch, bool alreadyRounded)
{
    if (std::isnan(ticks) || timescale <= 0)
        return kCMTimeInvalid;
    if (std::isinf(ticks))
        return ticks > 0 ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
    double scaled = ticks;
    bool rounded = alreadyRounded;
    // 2^63 itself does not fit; every double below it does. A halved odd timescale is not exactly
    // half, so the ticks are rescaled from the original each time.
    const double limit = 9223372036854775808.0;
    const int32_t original = timescale;
    while (std::fabs(std::round(scaled)) >= limit && timescale > 1)
    {
        timescale /= 2;
        scaled = ticks * double(timescale) / double(original);
        // Marked even when the halved value is whole: 2^63 ticks at 600 give exactly 2^62 at 300,
        // yet the requested timescale was lost.
        rounded = true;
    }
    const double nearest = std::round(scaled);
    if (std::fabs(nearest) >= limit)
        return scaled > 0 ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
    if (nearest != scaled)
        rounded = true;
    CMTime result = CMTimeMakeWithEpoch(int64_t(nearest), timescale, epoch);
    if (rounded)
        result.flags |= kCMTimeFlags_HasBeenRounded;
    return result;
}

// The rank of a time's kind in the comparison order; numeric times share rank 1.
int KindRank(const CMTime& t)
{
    // Validity is tested first because an infinity flag without the valid flag means nothing; such
    // a time ranks last with the other invalid ones.
    if (!CMTimeIsValid(t))
        return 4;
    if (t.flags & kCMTimeFlags_PositiveInfinity)
        return 3;
    if (t.flags & kCMTimeFlags_Indefinite)
        return 2;
    if (t.flags & kCMTimeFlags_NegativeInfinity)
        return 0;
    return 1;
}

// Computes a + sign * b, with sign 1 or -1, for both CMTimeAdd and CMTimeSubtract.
CMTime AddSigned(const CMTime& a, const CMTime& b, int sign)
{
    if (!CMTimeIsValid(a) || !CMTimeIsValid(b))
        return kCMTimeInvalid;
    const bool aPositive = CMTimeIsPositiveInfinity(a), aNegative = CMTimeIsNegativeInfinity(a);
    bool bPositive = CMTimeIsPositiveInfinity(b), bNegative = CMTimeIsNegativeInfinity(b);
    // Subtracting an infinity is adding the opposite one. After the swap, infinity less itself
    // appears as two opposite signs and falls into the invalid case below.
    if (sign < 0)
        std::swap(bPositive, bNegative);
    if ((aPositive && bNegative) || (aNegative && bPositive))
        return kCMTimeInvalid;
    if (CMTimeIsIndefinite(a) || CMTimeIsIndefinite(b))
        return kCMTimeIndefinite;
    if (aPositive || bPositive)
        return kCMTimePositiveInfinity;
    if (aNegative || bNegative)
        return kCMTimeNegativeInfinity;
    if (a.timescale <= 0 || b.timescale <= 0)
        return kCMTimeInvalid;

    // Timescales 600 and 44100 meet at 88200. The least common multiple of two 31-bit numbers fits
    // in 64 bits, so the test against 32 bits below sees its true value.
    const int64_t common = std::lcm(int64_t(a.timescale), int64_t(b.timescale));
    const bool exact = common <= std::numeric_limits<int32_t>::max();
    const int32_t timescale = exact ? int32_t(common) : std::max(a.timescale, b.timescale);
    // a.value / a.ts + sign * b.value / b.ts at the timescale, as one ratio over a.ts * b.ts.
    const WideValue numerator = (WideValue(a.value) * b.timescale + sign * WideValue(b.value) * a.timescale) * timescale;
    // For 1/2 + 1/3 the timescale is 6, the numerator (3 + 2) * 6 = 30 and the denominator 6,
    // which gives 5/6 with no remainder.
    const WideValue denominator = WideValue(a.timescale) * b.timescale;
    CMTime result = MakeFromRatio(numerator, denominator, timescale, true);
    if (CMTimeIsNumeric(result))
    {
        // The first operand's epoch is kept; the second's plays no part in the sum.
        result.epoch = a.epoch;
        if ((a.flags | b.flags) & kCMTimeFlags_HasBeenRounded)
            result.flags |= kCMTimeFlags_HasBeenRounded;
    }
    return result;
}
}

CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    return CMTimeMakeWithEpoch(value, timescale, 0);
}

CMTime CMTimeMakeWithEpoch(int64_t value, int32_t timescale, int64_t epoch)
{
    if (timescale <= 0)
        return kCMTimeInvalid;
    // The fraction is stored unreduced: 300/600 keeps its timescale, and CMTimeCompare still finds
    // it equal to 1/2.
    return CMTime{ value, timescale, kCMTimeFlags_Valid, epoch };
}

CMTime CMTimeMakeWithSeconds(double seconds, int32_t preferredTimescale)
{
    if (preferredTimescale <= 0)
        return kCMTimeInvalid;
    // 0.0333 seconds at 600 is 19.98 ticks, stored as 20/600 and marked rounded.
    return FromDouble(seconds * double(preferredTimescale), preferredTimescale, 0, false);
}

double CMTimeGetSeconds(const CMTime& time)
{
    if (!CMTimeIsValid(time) || CMTimeIsIndefinite(time))
        return std::numeric_limits<double>::quiet_NaN();
    if (CMTimeIsPositiveInfinity(time))
        return std::numeric_limits<double>::infinity();
    if (CMTimeIsNegativeInfinity(time))
        return -std::numeric_limits<double>::infinity();
    // The fields are public, so a time can be flagged valid without a usable timescale; this keeps
    // it from being divided by.
    if (time.timescale <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    return double(time.value) / double(time.timescale);
}

CMTime CMTimeConvertScale(const CMTime& time, int32_t newTimescale)
{
    if (!CMTimeIsNumeric(time))
        return time;
    if (newTimescale <= 0 || time.timescale <= 0)
        return kCMTimeInvalid;
    // 1/24 at timescale 1000 is 1000 / 24: quotient 41, remainder 16, rounded up to 42/1000 and
    // marked. 1/3 at 600 is exactly 200/600.
    CMTime result = MakeFromRatio(WideValue(time.value) * newTimescale, time.timescale, newTimescale,
                                  (time.flags & kCMTimeFlags_HasBeenRounded) == 0);
    if (CMTimeIsNumeric(result))
        result.epoch = time.epoch;
    return result;
}

CMTime CMTimeMultiply(const CMTime& time, int32_t multiplier)
{
    if (!CMTimeIsValid(time) || CMTimeIsIndefinite(time))
        return time;
    if (CMTimeIsPositiveInfinity(time) || CMTimeIsNegativeInfinity(time))
    {
        if (multiplier == 0)
            return kCMTimeIndefinite;
        // The sign flips only for a negative multiplier: negative infinity times -2 compares false
        // with false and so gives positive infinity.
        const bool positive = CMTimeIsPositiveInfinity(time) == (multiplier > 0);
        return positive ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
    }
    if (time.timescale <= 0)
        return kCMTimeInvalid;
    // The denominator of 1 leaves no remainder, so a new rounding mark can only come from a
    // product too large for 64 bits.
    CMTime result = MakeFromRatio(WideValue(time.value) * multiplier, 1, time.timescale,
                                  (time.flags & kCMTimeFlags_HasBeenRounded) == 0);
    if (CMTimeIsNumeric(result))
        result.epoch = time.epoch;
    return result;
}

CMTime CMTimeMultiplyByFloat64(const CMTime& time, double multiplier)
{
    if (!CMTimeIsValid(time) || CMTimeIsIndefinite(time))
        return time;
    if (std::isnan(multiplier))
        return kCMTimeInvalid;
    if (CMTimeIsPositiveInfinity(time) || CMTimeIsNegativeInfinity(time))
    {
        if (multiplier == 0.0)
            return kCMTimeIndefinite;
        const bool positive = CMTimeIsPositiveInfinity(time) == (multiplier > 0.0);
        return positive ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
    }
    if (std::isinf(multiplier))
    {
        // Zero times infinity has no defined size, matching the infinite time times 0 above.
        if (time.value == 0)
            return kCMTimeIndefinite;
        return (time.value > 0) == (multiplier > 0) ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
    }
    // 100/600 times 0.333 is 33.3 ticks, so 33/600 marked rounded. FromDouble also rejects a
    // timescale of 0 or below.
    return FromDouble(double(time.value) * multiplier, time.timescale, time.epoch,
                      (time.flags & kCMTimeFlags_HasBeenRounded) != 0);
}

CMTime CMTimeAdd(const CMTime& a, const CMTime& b)
{
    return AddSigned(a, b, 1);
}

CMTime CMTimeSubtract(const CMTime& a, const CMTime& b)
{
    return AddSigned(a, b, -1);
}

int32_t CMTimeCompare(const CMTime& a, const CMTime& b)
{
    const int rankA = KindRank(a), rankB = KindRank(b);
    if (rankA != rankB)
        return rankA < rankB ? -1 : 1;
    if (rankA != 1)
        return 0;
    // The epoch outranks the value: 1 second in epoch 1 comes after 100 seconds in epoch 0.
    if (a.epoch != b.epoch)
        return a.epoch < b.epoch ? -1 : 1;
    if (a.timescale <= 0 || b.timescale <= 0)
        return 0;
    // Cross-multiplying compares without division or rounding: 1/3 against 333/1000 is 1000
    // against 999, so the first is later.
    const WideValue left = WideValue(a.value) * b.timescale;
    const WideValue right = WideValue(b.value) * a.timescale;
    return left < right ? -1 : (left > right ? 1 : 0);
}
}

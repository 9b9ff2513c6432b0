#pragma once
#include <cstdint>

namespace mediasw
{
// A rational media time: value / timescale seconds, with flags that mark it valid, rounded,
// infinite either way or indefinite, and an epoch that orders otherwise equal times (loops of a
// clip). A time is valid only when flag 1 is set; an infinite or indefinite time carries flag 1
// too and its value and timescale mean nothing. A valid finite time has a timescale above 0.
// Plain value type, any thread.
enum CMTimeFlags : uint32_t
{
    kCMTimeFlags_Valid = 1u << 0,
    kCMTimeFlags_HasBeenRounded = 1u << 1,
    kCMTimeFlags_PositiveInfinity = 1u << 2,
    kCMTimeFlags_NegativeInfinity = 1u << 3,
    kCMTimeFlags_Indefinite = 1u << 4,
    kCMTimeFlags_ImpliedValueFlagsMask = kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity | kCMTimeFlags_Indefinite,
};

struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
};

extern const CMTime kCMTimeInvalid;
extern const CMTime kCMTimeZero;
extern const CMTime kCMTimePositiveInfinity;
extern const CMTime kCMTimeNegativeInfinity;
extern const CMTime kCMTimeIndefinite;

inline bool CMTimeIsValid(const CMTime& t) { return (t.flags & kCMTimeFlags_Valid) != 0; }
inline bool CMTimeIsPositiveInfinity(const CMTime& t) { return CMTimeIsValid(t) && (t.flags & kCMTimeFlags_PositiveInfinity) != 0; }
inline bool CMTimeIsNegativeInfinity(const CMTime& t) { return CMTimeIsValid(t) && (t.flags & kCMTimeFlags_NegativeInfinity) != 0; }
inline bool CMTimeIsIndefinite(const CMTime& t) { return CMTimeIsValid(t) && (t.flags & kCMTimeFlags_Indefinite) != 0; }
// Valid and neither infinite nor indefinite.
inline bool CMTimeIsNumeric(const CMTime& t) { return (t.flags & (kCMTimeFlags_Valid | kCMTimeFlags_ImpliedValueFlagsMask)) == kCMTimeFlags_Valid; }

// Invalid for a timescale of 0 or below.
CMTime CMTimeMake(int64_t value, int32_t timescale);
CMTime CMTimeMakeWithEpoch(int64_t value, int32_t timescale, int64_t epoch);
// The nearest value at the timescale; NaN or a timescale of 0 or below gives an invalid time, an
// infinite number the infinity of its sign. Where the value would not fit in 64 bits the
// timescale is halved until it does, and the time is marked rounded.
CMTime CMTimeMakeWithSeconds(double seconds, int32_t preferredTimescale);
// NaN for an invalid or indefinite time, the infinities for theirs.
double CMTimeGetSeconds(const CMTime& time);
// The same time at another timescale, rounded to nearest (marked rounded when not exact).
CMTime CMTimeConvertScale(const CMTime& time, int32_t newTimescale);

// Exact while the product fits; beyond it the time is rounded at a smaller timescale. An infinity
// times 0 is indefinite and times a negative number the other infinity; invalid and indefinite
// times stay as they are.
CMTime CMTimeMultiply(const CMTime& time, int32_t multiplier);
// Rounded at the time's own timescale (smaller where the result would not fit); a NaN multiplier
// gives an invalid time, an infinite one an infinity (indefinite for a zero time).
CMTime CMTimeMultiplyByFloat64(const CMTime& time, double multiplier);
// Exact at the least common timescale when it fits in 32 bits, else rounded at the larger of the
// two. Invalid in gives invalid out; opposite infinities (or an infinity less itself) give an
// invalid time; indefinite with any other valid time is indefinite.
CMTime CMTimeAdd(const CMTime& a, const CMTime& b);
CMTime CMTimeSubtract(const CMTime& a, const CMTime& b);

// -1, 0 or 1. The order: negative infinity < numeric times (by epoch, then by value) <
// indefinite < positive infinity < invalid; times of a kind are equal among themselves.
int32_t CMTimeCompare(const CMTime& a, const CMTime& b);
}

#pragma once
#include <cstdint>

// A point in time as 100-nanosecond ticks since 0001-01-01 00:00; 0 is the empty time.
// A plain value, free to copy between threads.
struct DateTime
{
    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr int64_t kUnixEpochTicks = 621355968000000000;

    int64_t ticks = 0;

    DateTime() = default;
    explicit DateTime(int64_t t) : ticks(t) {}

    static DateTime FromUnixSeconds(int64_t seconds) { return DateTime(seconds * kTicksPerSecond + kUnixEpochTicks); }
    bool IsEmpty() const { return ticks == 0; }
    bool operator==(const DateTime& other) const { return ticks == other.ticks; }
    bool operator!=(const DateTime& other) const { return ticks != other.ticks; }
};

#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include <time.h>
#include <atomic>

namespace
{
// Numerator in the high half, denominator in the low half: one word, so a reader never sees a mixed pair.
std::atomic<uint64_t> s_Timebase((uint64_t(1) << 32) | 1u);
// Monotonic nanoseconds of the first query; 0 until then.
std::atomic<int64_t> s_StartupNanoseconds(0);

int64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}
}

double GetTimeSinceStartup()
{
    const int64_t now = MonotonicNanoseconds();
    int64_t base = s_StartupNanoseconds.load(std::memory_order_acquire);
    if (base == 0)
    {
        if (s_StartupNanoseconds.compare_exchange_strong(base, now, std::memory_order_acq_rel))
            return 0.0;
    }
    // A thread that read the clock just before the first query's base was set sees 0, not less.
    return now > base ? double(now - base) * 1e-9 : 0.0;
}

uint64_t GetClockTicks()
{
    return uint64_t(MonotonicNanoseconds());
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    const uint64_t timebase = s_Timebase.load(std::memory_order_relaxed);
    const uint32_t numerator = uint32_t(timebase >> 32);
    const uint32_t denominator = uint32_t(timebase);
    if (denominator == 0)
        return 0;
    // The product may need more than 64 bits for long uptimes.
    return uint64_t((unsigned __int128)ticks * numerator / denominator);
}

void SetTicksTimebase(uint32_t numerator, uint32_t denominator)
{
    s_Timebase.store((uint64_t(numerator) << 32) | denominator, std::memory_order_relaxed);
}

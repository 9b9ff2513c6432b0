#pragma once
#include <cstdint>

// Seconds since the first call (which answers exactly 0), from the monotonic clock, so changes of
// the wall clock never move it. Any thread; the first call's base is shared through an atomic.
double GetTimeSinceStartup();

// Clock ticks to nanoseconds: ticks x numerator / denominator of the tick timebase; 0 when the
// denominator is 0. The monotonic clock ticks in nanoseconds (timebase 1/1).
uint64_t TicksToNanoseconds(uint64_t ticks);
// The clock's current tick count.
uint64_t GetClockTicks();
// Replaces the timebase (tests use odd ones); returns nothing, takes effect at once for every thread.
void SetTicksTimebase(uint32_t numerator, uint32_t denominator);

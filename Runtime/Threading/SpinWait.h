#pragma once
#include <cstdint>

// Watches a condition for a short while before the caller blocks in the kernel: pauses between
// looks, reads the clock only every few dozen looks, and yields its processor in the second half
// of the time, so that a loaded machine gets it back from a watcher with little prospect of
// success. Returns true as soon as condition(context) holds, false when the time is up (at once
// for 0 microseconds). The condition may have effects (taking a signal); it runs on the caller.
// With yieldThroughout it yields from the start: for a watcher that shares its processors with
// more threads than there are processors, one of which may have the work it is waiting for.
bool SpinUntil(uint32_t microseconds, bool (*condition)(void*), void* context, bool yieldThroughout = false);

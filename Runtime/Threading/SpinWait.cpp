/*
 * Polls the condition in batches of pauses, checking elapsed time on the monotonic clock after
 * each batch.
 */
#include "Runtime/Threading/SpinWait.h"
#include <sched.h>
#include <time.h>
#include "Runtime/Threading/ProcessorPause.h"

namespace
{
// Pauses between two looks at the clock: a few microseconds on current processors.
const int kPausesPerClockCheck = 32;

inline uint64_t MonotonicMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}
}

bool SpinUntil(uint32_t microseconds, bool (*condition)(void*), void* context, bool yieldThroughout)
{
    if (microseconds == 0)
        return false;
    const uint64_t start = MonotonicMicroseconds();
    // For 100 microseconds yielding starts once 50 have passed.
    const uint64_t yieldAfter = yieldThroughout ? 0 : microseconds / 2;
    for (;;)
    {
        // A whole batch runs before the time is checked, so even a 1 microsecond limit gets 32
        // looks.
        for (int i = 0; i < kPausesPerClockCheck; ++i)
        {
            if (condition(context))
                return true;
            ProcessorPause();
        }
        const uint64_t spent = MonotonicMicroseconds() - start;
        if (spent >= microseconds)
            return false;
        if (spent >= yieldAfter)
            sched_yield();
    }
}

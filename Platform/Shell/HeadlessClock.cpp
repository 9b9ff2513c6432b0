/*
 * Keeps one process-wide count of virtual seconds, which ignores zero and negative advances.
 */
#include "Platform/Shell/HeadlessClock.h"

namespace
{
double s_Now = 0.0;
}

double GetHeadlessClockTime()
{
    return s_Now;
}

void AdvanceHeadlessClock(double seconds)
{
    if (seconds > 0.0)
        s_Now += seconds;
}

void ResetHeadlessClock()
{
    s_Now = 0.0;
}

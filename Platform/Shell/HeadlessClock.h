#pragma once

// The monotonic clock of the headless shell: virtual seconds that move only when the frame pump
// advances them, one fixed step per frame, so every run sees the same times. Main thread.
double GetHeadlessClockTime();
void AdvanceHeadlessClock(double seconds);
void ResetHeadlessClock();

#pragma once
#include "Runtime/Utilities/CoreString.h"

// What the engine asks of the application as a whole. Headless nothing is opened and no screen
// dims: a URL is written to the log, and the idle timer is a flag. Main thread only.

// Hands the URL to the platform to open; headless it is logged, never run or fetched.
void ZelkoOpenURL(const core::string& url);
// Whether the device may dim and lock the screen while the game runs (true at start).
void ZelkoSetIdleTimerEnabled(bool enabled);
bool ZelkoIsIdleTimerEnabled();

#pragma once
#include "Runtime/Utilities/CoreString.h"

// What the engine asks of the application as a whole. Headless nothing is opened and no screen
// dims: a URL is written to the log, and the idle timer is a flag. Main thread only.

// Hands the URL to the system to open: windowed, the desktop's opener (a separate program given
// the URL as its one argument, never a shell command line); headless it is logged, never run or
// fetched. A test's opener, when set, stands in for the system's.
void OpenURLWithSystem(const core::string& url);
// What the engine's "Open URL" call reaches: OpenURLWithSystem.
void ZelkoOpenURL(const core::string& url);
typedef void (*SystemUrlOpener)(const char* url);
// Null puts the system's opener back.
void SetSystemUrlOpener(SystemUrlOpener opener);
// Whether the device may dim and lock the screen while the game runs (true at start).
void ZelkoSetIdleTimerEnabled(bool enabled);
bool ZelkoIsIdleTimerEnabled();

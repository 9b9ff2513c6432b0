#pragma once

// The displays of the shell. The headless player has one display, the main one. Main thread.

// How many displays the shell drives.
int ZelkoDisplayCount();
// Whether the engine renders display index this frame: only the main display.
int ZelkoShouldRenderDisplay(int index);

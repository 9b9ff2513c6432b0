#pragma once
#include <cstdint>

// The displays of the shell, as native handles that managed Display objects carry. Headless there
// is one display, the main one, whose rendering surface has the screen manager's size. Main thread
// only.

struct DisplayConnection;

// How many displays the shell drives.
int ZelkoDisplayCount();
// Whether the engine renders display index this frame: only the main display.
int ZelkoShouldRenderDisplay(int index);

DisplayConnection* ZelkoGetMainDisplay();
// Writes the rendering size of that display's surface, creating its view first. Writes nothing for
// null or for a handle that is no display of the shell.
void ZelkoGetDisplayRenderingSize(const void* nativeDisplay, int32_t* width, int32_t* height);
// Whether the display's view exists yet.
bool ZelkoIsDisplayViewCreated(const void* nativeDisplay);

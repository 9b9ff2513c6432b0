#pragma once
#include <cstdint>

// The displays of the shell, as native handles that managed Display objects carry. Headless there
// is one display, the main one, whose rendering surface has the screen manager's size. Main thread
// only.

struct DisplayConnection;

// The request to rebuild a display's surface (all 32-bit signed, in this order).
struct RenderingSurfaceParams
{
    int32_t msaaSampleCount = 0;
    int32_t renderW = -1;
    int32_t renderH = -1;
    int32_t srgb = 0;
    int32_t wideColor = 0;
    int32_t metalFramebufferOnly = 0;
    int32_t disableDepthAndStencil = 0;
    int32_t useCVTextureCache = 0;
};

// The record of the buffers the engine renders a display into. Headless it keeps what the last
// rebuild asked for; the buffers themselves belong to the graphics device.
struct ZelkoDisplaySurfaceBase
{
    int32_t targetW = 0;
    int32_t targetH = 0;
    int32_t msaaSamples = 0;
    int32_t srgb = 0;
    int32_t wideColor = 0;
    int32_t disableDepthAndStencil = 0;
    int32_t engineReady = 0;
    int32_t recreations = 0;
};

// The main display's surface record; it lives as long as the main display.
ZelkoDisplaySurfaceBase* ZelkoGetMainDisplaySurface();
// Rebuilds the main display's surface from the request: a size of -1 (or below 1) takes the
// screen's rendering size. With the OpenGL ES device running it makes the system framebuffer of
// that size (headless a framebuffer object, windowed the window's framebuffer 0).
void ZelkoRecreateMainDisplaySurface(const RenderingSurfaceParams& params);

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

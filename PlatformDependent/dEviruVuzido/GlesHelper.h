#pragma once
#include <cstdint>
#include <vector>

// The OpenGL ES side of a display's surface: the system framebuffer (the screen's own buffer),
// an offscreen target texture when the rendering resolution differs from the screen's, a
// multisampled colour renderbuffer, a depth(-stencil) renderbuffer, the engine render surfaces over
// them, and the resolve, copy and discard before each present. Every routine works on the record
// given, through the running OpenGL ES device's GL entry points and its binding cache, with the
// main display's context current; without a running device they do nothing. Main thread.

struct ZelkoDisplaySurfaceGLES;

// What the context can do, set once when the engine's graphics start (API 2 asks the extensions,
// API 3 has all three).
struct GLESSurfaceCapabilities
{
    bool discardFramebufferAvailable = false;
    bool msaaAvailable = false;
    bool packedDepthStencilAvailable = false;
};
// API 2 or 3; any other value is a programming error and leaves the capabilities as they were.
void InitRenderingGLES(int api);
const GLESSurfaceCapabilities& GetSurfaceCapabilitiesGLES();
// Tests script what an API 2 context would offer.
void SetSurfaceCapabilitiesGLES(const GLESSurfaceCapabilities& capabilities);


void BuildSystemFramebufferGLES(ZelkoDisplaySurfaceGLES& surface);
void ReleaseSystemFramebufferGLES(ZelkoDisplaySurfaceGLES& surface);
void BuildTargetSurfaceGLES(ZelkoDisplaySurfaceGLES& surface);
void ReleaseTargetSurfaceGLES(ZelkoDisplaySurfaceGLES& surface);
void BuildDepthBufferGLES(ZelkoDisplaySurfaceGLES& surface);
void ReleaseDepthBufferGLES(ZelkoDisplaySurfaceGLES& surface);
// Creates or updates the engine surfaces over the framebuffer the engine draws into (registered
// as the back buffer) and, when the frame is rendered offscreen, the system surfaces the present
// copies onto.
void BindEngineSurfacesGLES(ZelkoDisplaySurfaceGLES& surface);
void ReleaseEngineSurfacesGLES(ZelkoDisplaySurfaceGLES& surface);
// Resolves the multisampled colour, copies an offscreen target onto the system framebuffer and
// discards what the screen does not show.
void PreparePresentGLES(ZelkoDisplaySurfaceGLES& surface);
// Windowed the window's swap follows in the shell; headless there is nothing to show.
void PresentRenderbufferGLES(ZelkoDisplaySurfaceGLES& surface);
// The system framebuffer's colour as RGBA8, bottom row first; false before it was built.
bool ReadSystemFramebufferGLES(const ZelkoDisplaySurfaceGLES& surface, int* width, int* height, std::vector<uint8_t>& pixels);

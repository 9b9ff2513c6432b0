#pragma once
#include <cstdint>

// The engine side of the shell's rendering surfaces: the settings that decide how a display's
// surface is built, the render surfaces the shell wraps its GL objects in, the copy of an
// offscreen target onto the screen through the screen manager's blit texture, the rebuilt main
// surfaces made the back buffer, and the clean-up after a disconnected screen. Main thread.

struct RenderSurfaceBase;

// The current quality level's anti-aliasing samples when quality settings exist, else the
// default; clamped to 0..4.
int ZelkoGetAntiAliasingSamples(int defaultSamples);
// 1 when the player settings' active colour space is linear.
int ZelkoIsLinearColorSpace();
// 1 when the active colour gamut is the wide one (3).
int ZelkoUsesWideColorGamut();
int ZelkoGetMetalFramebufferOnly();
int ZelkoGetDisableDepthAndStencilBuffers();
// Gamut 0 always; 3 when the screen reports a wide gamut and the device can show it.
bool ZelkoIsColorGamutSupported(int gamut);
// The first gamut of the player settings' list that is supported, 0 when none.
int GetActiveColorGamut();

// (The shell's surfaces are made by ZelkoCreateRenderColorSurfaceGLES and ZelkoCreateRenderSurface
// of the OpenGL ES device's shell entry points.) Nothing for null; otherwise the surface's record
// and texture id go, the shell's GL objects stay.
void ZelkoDestroyRenderSurface(RenderSurfaceBase* surface);
// Makes the pair the device's render target (one colour target, mip 0, face -1).
void ZelkoSetRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Copies the source onto the system colour surface through the blit texture. An id out of the
// resource map's range (the source's or the blit texture's) is logged and the copy abandoned.
// Answers whether the copy was drawn.
bool ZelkoPresentSurface(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth);
// The same through the blit texture of that texture id (ZelkoPresentSurface takes the screen
// manager's).
bool ZelkoPresentSurfaceThrough(uint32_t blitTextureID, RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth);
// GL work is finished, then every camera rendering into either surface goes back to the back buffer.
void ZelkoDisplayDisconnectedCleanup(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// After the shell rebuilt the main display's surfaces: they become the back buffer, the screen
// manager takes their size, and they become the render target.
void ZelkoRecreateRenderingSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);

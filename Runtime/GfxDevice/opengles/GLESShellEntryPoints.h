#pragma once
#include <cstdint>
#include <vector>

struct RenderSurfaceBase;

// The OpenGL ES device's entry points for the application shell: the system framebuffer the
// display manager makes and registers, shell surfaces over the shell's own GL objects, and the
// shadowed bindings the shell's GL work goes through. Each does nothing (false, null) while no
// OpenGL ES device runs. Main thread, with the main display's context current.

bool IsGLESDeviceRunning();
// target 0 draw, 1 read; GL then has the scissor test the device asked for, for the shell's own
// GL calls that follow.
void ZelkoBindFramebufferGLES(int target, uint32_t framebuffer);
// The context handle the layer takes as current; the no-context marker is refused.
bool ZelkoSetDefaultFramebufferGLES(uint64_t contextHandle);
void ZelkoForgetTextureGLES(uint32_t texture);
// A surface over the shell's GL texture or renderbuffer (GL internal format), or one that holds
// nothing (ZelkoCreateRenderSurface); the descriptor gives the size, samples and back-buffer flag.
RenderSurfaceBase* ZelkoCreateRenderColorSurfaceGLES(RenderSurfaceBase* surface, bool isColor, uint32_t texture, uint32_t renderbuffer,
                                                     uint32_t internalFormat, const RenderSurfaceBase& descriptor);
RenderSurfaceBase* ZelkoCreateRenderSurface(RenderSurfaceBase* surface, bool isColor, const RenderSurfaceBase& descriptor);
// Registers the framebuffer holding the two surfaces as the system framebuffer: the back buffer of
// the current context from now on.
void ZelkoCreateSystemFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
// Makes (again) the main display's system framebuffer of that size: headless a framebuffer object
// with an RGBA8 colour and a 24-bit depth, 8-bit stencil renderbuffer, windowed framebuffer 0 of
// the window. False without a running device.
bool ZelkoRecreateSystemFramebufferGLES(int width, int height, bool windowed);
// The system framebuffer's size (0 x 0 before one exists).
void ZelkoGetSystemFramebufferSizeGLES(int* width, int* height);
// The system framebuffer's colour as RGBA8 in GL's row order (bottom row first), read through the
// layer's bindings once the frame's pending target is applied.
bool ZelkoReadSystemFramebufferGLES(int* width, int* height, std::vector<uint8_t>& pixels);
// The main display's colour and depth surfaces (null before the system framebuffer exists), and
// the back buffer made the render target.
RenderSurfaceBase* ZelkoMainDisplayColorSurface();
RenderSurfaceBase* ZelkoMainDisplayDepthSurface();
void ZelkoSetMainDisplayAsRenderTarget();
// Deletes the system framebuffer's objects (the device's end).
void ZelkoReleaseSystemFramebufferGLES();

// The display surfaces' side. A shell surface's record and its texture-id entry go; the GL
// objects stay, their owner deletes them.
void ZelkoDestroyShellSurfaceGLES(RenderSurfaceBase* surface);
// Registers the framebuffer holding the pair, so making the pair the render target binds it (the
// back buffer stays as it is).
void ZelkoRegisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
// The shell deleted a framebuffer it registered: the device forgets it.
void ZelkoForgetFramebufferGLES(uint32_t framebuffer);
// The GL texture recorded under the texture id (0: none).
uint32_t ZelkoGetTextureNameGLES(uint32_t textureID);
// The pending render target bound, colour cleared to (0, 0, 0, 0), then the texture drawn over the
// whole viewport by the present blitter (made on first use; in the linear colour space on a
// device that reads and writes sRGB, linear colour is written as sRGB). False when the blitter
// cannot be made.
bool ZelkoDrawPresentBlitterGLES(uint32_t textureID, bool linearColorSpace);
// Frees the present blitter's GL objects (the device's end).
void ZelkoReleasePresentBlitterGLES();
// How often the present blitter drew (the device's life).
int ZelkoGetPresentBlitCountGLES();

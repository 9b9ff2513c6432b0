#pragma once
#include <cstdint>
#include <vector>
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"

// The Metal side of a display's surface: the screen's display layer, whose drawable is fetched only
// when the engine first touches the back buffer in a frame (placeholders of the screen's size
// stand for it until then), an optional target texture of the rendering resolution, an optional
// multisampled one, depth and stencil textures, the engine render surfaces over them, and the
// frame's begin, present and end. The shell's Metal device is the layer's system device, made
// when the shell chooses Metal. Surfaces are built on the main thread; the frame steps run where
// the engine presents.

namespace metalsw
{
class CAMetalDrawable;
class CAMetalLayer;
class MTLCommandBuffer;
class MTLCommandQueue;
class MTLDevice;
class MTLTexture;
class NSBundle;
}

// All object fields are strong references (null when absent).
struct ZelkoDisplaySurfaceMTL : ZelkoDisplaySurfaceBase
{
    metalsw::CAMetalLayer* layer = nullptr;
    metalsw::MTLDevice* device = nullptr;
    metalsw::MTLCommandQueue* commandQueue = nullptr;
    metalsw::MTLCommandQueue* drawableCommandQueue = nullptr;
    metalsw::MTLCommandBuffer* presentCommandBuffer = nullptr;
    metalsw::CAMetalDrawable* drawable = nullptr;
    metalsw::MTLTexture* drawableProxyRT[3] = {};
    // Selects the placeholder (modulo 3); nothing advances it.
    int32_t frameIndex = 0;
    metalsw::MTLTexture* systemColorRB = nullptr;
    metalsw::MTLTexture* targetColorRT = nullptr;
    metalsw::MTLTexture* targetAAColorRT = nullptr;
    metalsw::MTLTexture* depthRB = nullptr;
    metalsw::MTLTexture* stencilRB = nullptr;
    uint32_t colorFormat = 80;
    int32_t framebufferOnly = 0;
    bool mainDisplay = false;
    // Whether the system part (layer and placeholders) was built.
    bool systemBuilt = false;
    DisplaySurfaceWork work;
    // Drawables to write out once their frame's command buffer completed (both retained).
    struct PendingCapture
    {
        long long frame;
        metalsw::MTLTexture* texture;
        metalsw::MTLCommandBuffer* commandBuffer;
    };
    std::vector<PendingCapture> captures;
};

// The pixel format of the colour textures: 555 / 554 wide colour with and without sRGB, else 81 / 80.
uint32_t SurfaceColorPixelFormat(int wideColor, int srgb);

// The layer's device and queues of a new record, and everything released at its end.
void InitRenderingMTL(ZelkoDisplaySurfaceMTL& surface);
void ReleaseRenderingMTL(ZelkoDisplaySurfaceMTL& surface);

void BuildSystemSurfaceMTL(ZelkoDisplaySurfaceMTL& surface);
void BuildTargetSurfaceMTL(ZelkoDisplaySurfaceMTL& surface);
void ReleaseTargetSurfaceMTL(ZelkoDisplaySurfaceMTL& surface);
void BuildDepthBufferMTL(ZelkoDisplaySurfaceMTL& surface);
void ReleaseDepthBufferMTL(ZelkoDisplaySurfaceMTL& surface);
void BindEngineSurfacesMTL(ZelkoDisplaySurfaceMTL& surface);
void ReleaseEngineSurfacesMTL(ZelkoDisplaySurfaceMTL& surface);

void BeginFrameMTL(ZelkoDisplaySurfaceMTL& surface);
// Copies a target texture onto the drawable (the device's final blit).
void ResolveForPresentMTL(ZelkoDisplaySurfaceMTL& surface);
// Presents a fetched drawable with the engine's command buffer of the frame.
void QueueDrawablePresentMTL(ZelkoDisplaySurfaceMTL& surface);
// A non-main display's fetched drawable on a command buffer of its own queue.
void PresentDrawableOnOwnQueueMTL(ZelkoDisplaySurfaceMTL& surface);
void EndFrameRenderingMTL(ZelkoDisplaySurfaceMTL& surface);

// The surface's drawable texture, fetching the drawable on first use in a frame; null for a null
// surface or when the layer gives none.
metalsw::MTLTexture* ZelkoNextDrawable(ZelkoDisplaySurfaceMTL* surface);
// Gives a device that cannot say which sample counts it supports the answer 1 and 4.
void ZelkoInstallMetalTextureDescriptorUsage(metalsw::MTLDevice* device);

// The shell's Metal device: made (once) by ZelkoCreateMetalDevice; null before, or when the
// layer has none. ZelkoGetMetalDevice answers it only once the shell chose Metal.
bool ZelkoCreateMetalDevice();
metalsw::MTLDevice* ZelkoGetMetalDevice();
metalsw::NSBundle* ZelkoGetMetalBundle();
// The main display's command queue (its record made first), or null without Metal.
metalsw::MTLCommandQueue* ZelkoGetMainDisplayMetalQueue();
// The main display's drawable of this frame is remembered with the frame's command buffer (nothing
// when the frame fetched none).
void ZelkoCaptureMainDrawableMTL(long long frame);
// Hands each remembered drawable, once its command buffer completed (waiting for it), to write as
// RGBA8 rows, bottom row first; answers how many write accepted.
int ZelkoWriteDrawableCapturesMTL(bool (*write)(void* context, long long frame, int width, int height, uint8_t* bottomUpRows), void* context);

// Releases the shell's device (the shell's end).
void ZelkoReleaseMetalDevice();

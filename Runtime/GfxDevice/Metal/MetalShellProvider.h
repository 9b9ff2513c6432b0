#pragma once
#include <cstdint>

namespace metalsw
{
class MTLDevice;
class MTLCommandQueue;
class CAMetalDrawable;
class NSBundle;
}
struct RenderSurfaceBase;

// What the Metal device asks of the application shell: the Metal device, bundle and queue of the
// main display, the drawable of a display surface (fetched as late as a pass needs it), the frame
// brackets and the present notification, the main display's surfaces, and the facts the
// capabilities read. The player's start-up installs the shell's answers before main, so the device
// never includes the shell. An entry the shell leaves alone answers as a shell without Metal: no
// device, queue or drawable, nothing presented, OS version 0. Written before main (a test may swap
// entries while no device runs); read on the device's thread.
struct MetalShellProvider
{
    // The shell's Metal device once it chose Metal, else null (not retained for the caller).
    metalsw::MTLDevice* (*metalDevice)() = [] { return static_cast<metalsw::MTLDevice*>(nullptr); };
    metalsw::NSBundle* (*metalBundle)() = [] { return static_cast<metalsw::NSBundle*>(nullptr); };
    metalsw::MTLCommandQueue* (*mainDisplayQueue)() = [] { return static_cast<metalsw::MTLCommandQueue*>(nullptr); };
    // The next drawable (autoreleased) of the display surface a render surface names; null when
    // it has none. The device presents it with the frame's command buffer.
    metalsw::CAMetalDrawable* (*nextDrawable)(void* drawableProvider) = [](void*) { return static_cast<metalsw::CAMetalDrawable*>(nullptr); };
    void (*installTextureDescriptorUsage)(metalsw::MTLDevice* device) = [](metalsw::MTLDevice*) {};
    void (*initMainDisplayRendering)() = [] {};
    void (*startFrameRendering)() = [] {};
    void (*endFrameRendering)() = [] {};
    void (*notifyPresent)() = [] {};
    RenderSurfaceBase* (*mainDisplayColorSurface)() = [] { return static_cast<RenderSurfaceBase*>(nullptr); };
    RenderSurfaceBase* (*mainDisplayDepthSurface)() = [] { return static_cast<RenderSurfaceBase*>(nullptr); };
    bool (*usesWideColorGamut)() = [] { return false; };
    // major x 10000 + minor x 100 + patch of the OS version, and the physical memory in MiB.
    int (*osVersionNumber)() = [] { return 0; };
    int (*physicalMemoryMB)() = [] { return 0; };
};
MetalShellProvider& GetMetalShellProvider();

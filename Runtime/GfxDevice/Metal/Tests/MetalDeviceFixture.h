/*
 * Runs a real GfxDeviceMetal on a software Metal device, for tests that derive from the fixture.
 * SetUp saves the global caps and the shell provider, fills a TestShell, points the provider's
 * hooks at it through s_MetalTestShell and only then creates the device, which finds its queue and
 * surfaces through those hooks. TearDown goes the other way: device, pending work, shell objects,
 * then the saved globals.
 */
#pragma once
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalShellProvider.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// The shell a test stands in for: a software device, its queue, a display layer of 64 x 32 whose
// drawables the back buffer's colour surface fetches, and a depth surface with depth and stencil.
struct TestShell
{
    // The shell owns device, queue and layer; TearDown releases them after the graphics device is
    // gone.
    metalsw::MTLDevice* device = nullptr;
    metalsw::MTLCommandQueue* queue = nullptr;
    metalsw::CAMetalLayer* layer = nullptr;
    RenderSurfaceMetal color = {};
    RenderSurfaceMetal depth = {};
    // Counts requests for a drawable, including one that returns null, as the hook adds to it
    // before asking the layer.
    std::atomic<int> drawablesAsked{0};
};
// The provider's hooks capture nothing and find the shell here, so it has to be set while they are
// installed.
inline TestShell* s_MetalTestShell = nullptr;

// A Metal device over a test shell (its capabilities, shell provider, probes and frame counters
// put back after).
class MetalDeviceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedCaps = GraphicsCaps::Instance();
        savedProvider = GetMetalShellProvider();
        metalsw::ResetDeviceProbes();
        ResetMetalFrameIndices();
        shell.device = metalsw::MTLCreateSystemDefaultDevice();
        shell.queue = shell.device->newCommandQueue();
        shell.layer = new metalsw::CAMetalLayer();
        shell.layer->setDevice(shell.device);
        shell.layer->pixelFormat = metalsw::MTLPixelFormatBGRA8Unorm;
        shell.layer->drawableSize = metalsw::MTLSize{64, 32, 1};
        shell.color.isColor = 1;
        shell.color.width = 64;
        shell.color.height = 32;
        shell.color.samples = 1;
        shell.color.dimension = 2;
        // The colour surface gets no texture here: it takes its drawables from the layer, while
        // the depth surface below owns two textures.
        shell.color.drawableProvider = shell.layer;
        shell.depth.width = 64;
        shell.depth.height = 32;
        shell.depth.samples = 1;
        shell.depth.dimension = 2;
        metalsw::MTLTextureDescriptor d;
        d.width = 64;
        d.height = 32;
        d.pixelFormat = metalsw::MTLPixelFormatDepth32Float;
        shell.depth.texture = shell.device->newTextureWithDescriptor(&d);
        // The descriptor is reused with only the format changed, which keeps the stencil texture
        // at the depth texture's 64 x 32.
        d.pixelFormat = metalsw::MTLPixelFormatStencil8;
        shell.depth.stencilTexture = shell.device->newTextureWithDescriptor(&d);
        s_MetalTestShell = &shell;
        MetalShellProvider& provider = GetMetalShellProvider();
        provider.metalDevice = [] { return s_MetalTestShell->device; };
        provider.mainDisplayQueue = [] { return s_MetalTestShell->queue; };
        provider.nextDrawable = [](void* layer) {
            s_MetalTestShell->drawablesAsked.fetch_add(1);
            return static_cast<metalsw::CAMetalLayer*>(layer)->nextDrawable();
        };
        provider.mainDisplayColorSurface = [] { return static_cast<RenderSurfaceBase*>(&s_MetalTestShell->color); };
        provider.mainDisplayDepthSurface = [] { return static_cast<RenderSurfaceBase*>(&s_MetalTestShell->depth); };
        provider.osVersionNumber = [] { return 120000; };
        {
            LogCapture quiet;
            device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal());
        }
        // A failed assertion here skips the test body but not TearDown, which is why TearDown
        // checks the device for null.
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        // A test may have left the timeline paused, and the wait for idle below needs it to run.
        metalsw::ResumeTimeline();
        {
            // This inner pool drains at the end of its block, so objects autoreleased while the
            // device is deleted are let go before the wait and the releases that follow.
            metalsw::NSAutoreleasePool pool;
            if (device != nullptr)
                ZELKO_DELETE(device, kMemGfxDevice);
        }
        // Submitted work may still use the shell's textures and queue, so they are released only
        // after it has finished.
        metalsw::WaitForTimelineIdle();
        ReleaseRenderSurfaceMetalTextures(shell.color);
        ReleaseRenderSurfaceMetalTextures(shell.depth);
        metalsw::Release(shell.layer);
        metalsw::Release(shell.queue);
        metalsw::Release(shell.device);
        SetMetalDevice(nullptr);
        // The hooks go before s_MetalTestShell is cleared; in the other order they could
        // dereference null.
        GetMetalShellProvider() = savedProvider;
        GraphicsCaps::Instance() = savedCaps;
        metalsw::ResetDeviceProbes();
        ResetMetalFrameIndices();
        s_MetalTestShell = nullptr;
    }

    // The caller has to destroy the surface with DestroyTarget while the device still exists.
    RenderSurfaceBase* NewTarget(int width, int height, int samples = 1, uint32_t flags = 0)
    {
        return device->CreateRenderColorSurface(TextureID(), width, height, samples, 1, 0, 0, flags);
    }
    // The device gets the address of the parameter, so the caller's own pointer keeps its old
    // value and must not be used again.
    void DestroyTarget(RenderSurfaceBase* surface) { device->DestroyRenderSurface(&surface); }
    static RenderTargetSetup SetupOf(RenderSurfaceBase* color, RenderSurfaceBase* depth = nullptr)
    {
        RenderTargetSetup setup;
        // Clears the unused colour slots. cubemapFace is set afterwards because zeroing leaves 0
        // there, not -1.
        memset(&setup, 0, sizeof(setup));
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        return setup;
    }

    GraphicsCaps savedCaps;
    MetalShellProvider savedProvider;
    TestShell shell;
    GfxDeviceMetal* device = nullptr;
    // Made before SetUp and destroyed after TearDown, so it takes what is autoreleased in between
    // outside an inner pool.
    metalsw::NSAutoreleasePool pool;
};

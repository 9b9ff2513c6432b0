#include "PlatformDependent/dEviruVuzido/MetalHelper.h"
#include <algorithm>
#include "Platform/Metal/MetalLayer.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/Metal/FinalBlit.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalShellSurfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/ShellRendering.h"

using namespace metalsw;

namespace
{
constexpr NSUInteger kSurfaceTextureUsage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget;

// Plain pointer: released at the shell's end, never by an exit-time destructor.
MTLDevice* s_ShellMetalDevice = nullptr;

MTLTexture* NewSurfaceTexture(MTLDevice* device, MTLTextureType type, MTLPixelFormat format, uint32_t width, uint32_t height, int samples)
{
    if (device == nullptr || width == 0 || height == 0)
        return nullptr;
    MTLTextureDescriptor descriptor;
    descriptor.textureType = type;
    descriptor.pixelFormat = format;
    descriptor.width = width;
    descriptor.height = height;
    descriptor.depth = 1;
    descriptor.mipmapLevelCount = 1;
    descriptor.arrayLength = 1;
    descriptor.sampleCount = NSUInteger(samples > 1 ? samples : 1);
    descriptor.usage = kSurfaceTextureUsage;
    return device->newTextureWithDescriptor(&descriptor);
}

// The requested count, or 4 where the device does not support it.
int SupportedSampleCount(MTLDevice* device, int samples)
{
    return device != nullptr && device->supportsTextureSampleCount(NSUInteger(samples)) ? samples : 4;
}

MTLTexture* Placeholder(const ZelkoDisplaySurfaceMTL& surface)
{
    return surface.drawableProxyRT[surface.frameIndex % 3];
}

// The render colour surface stands for the drawable when there is no target texture: the
// placeholder (resolving the multisampled texture into it, when there is one) until a pass
// fetches the drawable.
void PointRenderColorAtDrawable(ZelkoDisplaySurfaceMTL& surface)
{
    if (surface.targetAAColorRT != nullptr)
        UpdateShellSurface(surface.renderColorBuffer, surface.targetAAColorRT, surface.systemColorRB, nullptr, &surface, surface.targetW,
                           surface.targetH, surface.msaaSamples);
    else
        UpdateShellSurface(surface.renderColorBuffer, surface.systemColorRB, nullptr, nullptr, &surface, surface.targetW, surface.targetH, 1);
}

// Under Metal the device's records are RenderSurfaceMetal: the device reads the drawable owner
// back as this record.
bool EngineUsesMetal()
{
    return ZelkoSelectedRenderingAPI() == kZelkoApiMetal;
}

bool PatchedSupportsTextureSampleCount(NSUInteger count)
{
    return count == 1 || count == 4;
}
}  // namespace

uint32_t SurfaceColorPixelFormat(int wideColor, int srgb)
{
    if (wideColor != 0)
        return srgb != 0 ? uint32_t(MTLPixelFormatBGR10_XR_sRGB) : uint32_t(MTLPixelFormatBGR10_XR);
    return srgb != 0 ? uint32_t(MTLPixelFormatBGRA8Unorm_sRGB) : uint32_t(MTLPixelFormatBGRA8Unorm);
}

void InitRenderingMTL(ZelkoDisplaySurfaceMTL& surface)
{
    Assign(surface.device, ZelkoGetMetalDevice());
    if (surface.layer == nullptr)
        surface.layer = new CAMetalLayer();
    if (surface.device == nullptr)
        return;
    if (surface.commandQueue == nullptr)
        surface.commandQueue = surface.device->newCommandQueue();
    if (surface.drawableCommandQueue == nullptr)
        surface.drawableCommandQueue = surface.device->newCommandQueue();
}

void ReleaseRenderingMTL(ZelkoDisplaySurfaceMTL& surface)
{
    for (const ZelkoDisplaySurfaceMTL::PendingCapture& capture : surface.captures)
    {
        capture.texture->release();
        capture.commandBuffer->release();
    }
    surface.captures.clear();
    ReleaseEngineSurfacesMTL(surface);
    ReleaseTargetSurfaceMTL(surface);
    ReleaseDepthBufferMTL(surface);
    for (MTLTexture*& proxy : surface.drawableProxyRT)
    {
        Release(proxy);
        proxy = nullptr;
    }
    Release(surface.systemColorRB);
    Release(surface.drawable);
    Release(surface.presentCommandBuffer);
    Release(surface.commandQueue);
    Release(surface.drawableCommandQueue);
    Release(surface.layer);
    Release(surface.device);
    surface.systemColorRB = nullptr;
    surface.drawable = nullptr;
    surface.presentCommandBuffer = nullptr;
    surface.commandQueue = surface.drawableCommandQueue = nullptr;
    surface.layer = nullptr;
    surface.device = nullptr;
    surface.systemBuilt = false;
}

void BuildSystemSurfaceMTL(ZelkoDisplaySurfaceMTL& surface)
{
    if (surface.layer == nullptr)
        InitRenderingMTL(surface);
    surface.colorFormat = SurfaceColorPixelFormat(surface.wideColor, surface.srgb);
    CAMetalLayer& layer = *surface.layer;
    layer.setDevice(surface.device);
    layer.pixelFormat = MTLPixelFormat(surface.colorFormat);
    layer.framebufferOnly = surface.framebufferOnly != 0;
    layer.drawableSize = MTLSize{surface.systemW, surface.systemH, 1};
    // The placeholders are only ever swapped on the main thread, which builds them: no lock.
    for (MTLTexture*& proxy : surface.drawableProxyRT)
    {
        Release(proxy);
        proxy = NewSurfaceTexture(surface.device, MTLTextureType2D, MTLPixelFormat(surface.colorFormat), surface.systemW, surface.systemH, 1);
    }
    surface.systemBuilt = surface.device != nullptr;
}

void BuildTargetSurfaceMTL(ZelkoDisplaySurfaceMTL& surface)
{
    ReleaseTargetSurfaceMTL(surface);
    const MTLPixelFormat format = MTLPixelFormat(surface.colorFormat);
    // No texture cache exists here: a cache target is a plain target texture.
    if (surface.targetW != surface.systemW || surface.targetH != surface.systemH || surface.useCVTextureCache != 0)
    {
        surface.targetColorRT = NewSurfaceTexture(surface.device, MTLTextureType2D, format, surface.targetW, surface.targetH, 1);
        if (surface.targetColorRT != nullptr)
            surface.targetColorRT->setLabel("targetColorRT");
    }
    if (surface.msaaSamples > 1)
    {
        const int samples = SupportedSampleCount(surface.device, surface.msaaSamples);
        surface.targetAAColorRT = NewSurfaceTexture(surface.device, MTLTextureType2DMultisample, format, surface.targetW, surface.targetH, samples);
        if (surface.targetAAColorRT != nullptr)
            surface.targetAAColorRT->setLabel("targetAAColorRT");
        // The resolve destination.
        if (surface.targetColorRT == nullptr)
        {
            surface.targetColorRT = NewSurfaceTexture(surface.device, MTLTextureType2D, format, surface.targetW, surface.targetH, 1);
            if (surface.targetColorRT != nullptr)
                surface.targetColorRT->setLabel("targetColorRT");
        }
    }
}

void ReleaseTargetSurfaceMTL(ZelkoDisplaySurfaceMTL& surface)
{
    Release(surface.targetColorRT);
    Release(surface.targetAAColorRT);
    surface.targetColorRT = surface.targetAAColorRT = nullptr;
    surface.cvTextureCache = surface.cvTextureCacheTexture = surface.cvPixelBuffer = nullptr;
}

void BuildDepthBufferMTL(ZelkoDisplaySurfaceMTL& surface)
{
    ReleaseDepthBufferMTL(surface);
    const bool multisampled = surface.msaaSamples > 1;
    const int samples = multisampled ? SupportedSampleCount(surface.device, surface.msaaSamples) : 1;
    const MTLTextureType type = multisampled ? MTLTextureType2DMultisample : MTLTextureType2D;
    surface.depthRB = NewSurfaceTexture(surface.device, type, MTLPixelFormatDepth32Float, surface.targetW, surface.targetH, samples);
    surface.stencilRB = NewSurfaceTexture(surface.device, type, MTLPixelFormatStencil8, surface.targetW, surface.targetH, samples);
}

void ReleaseDepthBufferMTL(ZelkoDisplaySurfaceMTL& surface)
{
    Release(surface.depthRB);
    Release(surface.stencilRB);
    surface.depthRB = surface.stencilRB = nullptr;
}

void BindEngineSurfacesMTL(ZelkoDisplaySurfaceMTL& surface)
{
    const int samples = surface.msaaSamples > 1 ? (surface.targetAAColorRT != nullptr ? int(surface.targetAAColorRT->sampleCount()) : 1) : 1;
    Assign(surface.systemColorRB, Placeholder(surface));
    if (surface.renderColorBuffer == nullptr)
        surface.renderColorBuffer = CreateShellBackBufferSurface(true, surface.targetW, surface.targetH, samples);
    if (surface.renderDepthBuffer == nullptr)
        surface.renderDepthBuffer = CreateShellBackBufferSurface(false, surface.targetW, surface.targetH, samples);
    if (surface.systemColorBuffer == nullptr)
        surface.systemColorBuffer = CreateShellBackBufferSurface(true, surface.systemW, surface.systemH, 1);
    if (surface.systemDepthBuffer == nullptr)
        surface.systemDepthBuffer = CreateShellBackBufferSurface(false, surface.systemW, surface.systemH, 1);
    if (surface.targetAAColorRT != nullptr)
        UpdateShellSurface(surface.renderColorBuffer, surface.targetAAColorRT, surface.targetColorRT, nullptr, nullptr, surface.targetW,
                           surface.targetH, samples);
    else if (surface.targetColorRT != nullptr)
        UpdateShellSurface(surface.renderColorBuffer, surface.targetColorRT, nullptr, nullptr, nullptr, surface.targetW, surface.targetH, 1);
    else
        PointRenderColorAtDrawable(surface);
    UpdateShellSurface(surface.renderDepthBuffer, surface.depthRB, nullptr, surface.stencilRB, nullptr, surface.targetW, surface.targetH, samples);
    UpdateShellSurface(surface.systemColorBuffer, surface.systemColorRB, nullptr, nullptr, &surface, surface.systemW, surface.systemH, 1);
    UpdateShellSurface(surface.systemDepthBuffer, nullptr, nullptr, nullptr, nullptr, surface.systemW, surface.systemH, 1);
    // The main display's pair is the engine's back buffer from the next pass on.
    if (surface.mainDisplay && EngineUsesMetal() && IsGfxDevice())
        GetRealGfxDevice().SetBackBufferSurfaces(surface.renderColorBuffer, surface.renderDepthBuffer);
}

void ReleaseEngineSurfacesMTL(ZelkoDisplaySurfaceMTL& surface)
{
    RenderSurfaceBase** surfaces[4] = {&surface.renderColorBuffer, &surface.systemColorBuffer, &surface.renderDepthBuffer, &surface.systemDepthBuffer};
    for (RenderSurfaceBase** s : surfaces)
    {
        DestroyShellSurface(*s);
        *s = nullptr;
    }
}

void BeginFrameMTL(ZelkoDisplaySurfaceMTL& surface)
{
    Release(surface.drawable);
    surface.drawable = nullptr;
    Assign(surface.systemColorRB, Placeholder(surface));
    UpdateShellSurface(surface.systemColorBuffer, surface.systemColorRB, nullptr, nullptr, &surface, surface.systemW, surface.systemH, 1);
    if (surface.targetColorRT == nullptr)
        PointRenderColorAtDrawable(surface);
}

MTLTexture* ZelkoNextDrawable(ZelkoDisplaySurfaceMTL* surface)
{
    if (surface == nullptr || surface->layer == nullptr)
        return nullptr;
    if (surface->drawable == nullptr)
    {
        surface->drawable = Retain(surface->layer->nextDrawable());
        if (surface->drawable == nullptr)
            return nullptr;
    }
    Assign(surface->systemColorRB, surface->drawable->texture());
    return surface->systemColorRB;
}

void ResolveForPresentMTL(ZelkoDisplaySurfaceMTL& surface)
{
    if (surface.targetColorRT == nullptr)
        return;
    GfxDeviceMetal* device = GetGfxDeviceMetal();
    MTLTexture* destination = ZelkoNextDrawable(&surface);
    if (device == nullptr || destination == nullptr)
        return;
    // The engine's pass into the target ends first (its resolve is a store action).
    device->EndPass(true);
    FinalBlit& blit = device->GetFinalBlit();
    if (blit.Prepare(destination))
        blit.Blit(*device, surface.targetColorRT, 0, 0, 0, 0, false);
    ++surface.work.copies;
}

void QueueDrawablePresentMTL(ZelkoDisplaySurfaceMTL& surface)
{
    if (surface.drawable == nullptr)
        return;
    if (MTLCommandBuffer* buffer = ZelkoCurrentMTLCommandBuffer())
        buffer->presentDrawable(surface.drawable);
}

void PresentDrawableOnOwnQueueMTL(ZelkoDisplaySurfaceMTL& surface)
{
    if (surface.drawable == nullptr || surface.drawableCommandQueue == nullptr)
        return;
    Assign(surface.presentCommandBuffer, surface.drawableCommandQueue->commandBuffer());
    surface.presentCommandBuffer->presentDrawable(surface.drawable);
}

void EndFrameRenderingMTL(ZelkoDisplaySurfaceMTL& surface)
{
    if (surface.presentCommandBuffer != nullptr)
    {
        if (ZelkoCurrentMTLCommandBuffer() != nullptr)
            DebugStringToFile("ZelkoCurrentMTLCommandBuffer() == nil", __FILE__, __LINE__, kAssert | kFatal);
        surface.presentCommandBuffer->enqueue();
        surface.presentCommandBuffer->commit();
        Release(surface.presentCommandBuffer);
        surface.presentCommandBuffer = nullptr;
    }
    Release(surface.systemColorRB);
    Release(surface.drawable);
    surface.systemColorRB = nullptr;
    surface.drawable = nullptr;
}

void ZelkoCaptureMainDrawableMTL(long long frame)
{
    DisplayManager* manager = DisplayManager::Existing();
    ZelkoDisplaySurfaceMTL* surface = manager != nullptr ? manager->GetMainDisplay().GetSurfaceMTL() : nullptr;
    MTLCommandBuffer* buffer = ZelkoCurrentMTLCommandBuffer();
    if (surface == nullptr || surface->drawable == nullptr || buffer == nullptr)
        return;
    surface->captures.push_back(ZelkoDisplaySurfaceMTL::PendingCapture{frame, Retain(surface->drawable->texture()), Retain(buffer)});
}

int ZelkoWriteDrawableCapturesMTL(bool (*write)(void* context, long long frame, int width, int height, uint8_t* bottomUpRows), void* context)
{
    DisplayManager* manager = DisplayManager::Existing();
    ZelkoDisplaySurfaceMTL* surface = manager != nullptr ? manager->GetMainDisplay().GetSurfaceMTL() : nullptr;
    if (surface == nullptr)
        return 0;
    int written = 0;
    std::vector<ZelkoDisplaySurfaceMTL::PendingCapture> captures;
    captures.swap(surface->captures);
    std::vector<uint8_t> rows;
    for (const ZelkoDisplaySurfaceMTL::PendingCapture& capture : captures)
    {
        capture.commandBuffer->waitUntilCompleted();
        MTLTexture& texture = *capture.texture;
        const uint8_t* image = texture.imageBytes(0, 0);
        const size_t pixelBytes = PixelFormatLayout(texture.pixelFormat()).bytesPerBlock;
        const int width = int(texture.width()), height = int(texture.height());
        if (image != nullptr && CanEncodePixelFormat(texture.pixelFormat()))
        {
            rows.resize(size_t(width) * size_t(height) * 4);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    // The drawable's first row is the top one; the writer takes the bottom one first.
                    double rgba[4];
                    DecodePixel(texture.pixelFormat(), image + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * pixelBytes, rgba, false);
                    uint8_t* out = &rows[(size_t(y) * size_t(width) + size_t(x)) * 4];
                    for (int c = 0; c < 4; ++c)
                        out[c] = uint8_t(std::min(std::max(rgba[c], 0.0), 1.0) * 255.0 + 0.5);
                }
            if (write(context, capture.frame, width, height, rows.data()))
                ++written;
        }
        capture.texture->release();
        capture.commandBuffer->release();
    }
    return written;
}

void ZelkoInstallMetalTextureDescriptorUsage(MTLDevice* device)
{
    // Every texture descriptor of the layer has a usage; only the sample-count answer may lack.
    if (device != nullptr && !device->respondsToSupportsTextureSampleCount())
        InstallSupportsTextureSampleCount(&PatchedSupportsTextureSampleCount);
}

bool ZelkoCreateMetalDevice()
{
    if (s_ShellMetalDevice == nullptr)
        s_ShellMetalDevice = MTLCreateSystemDefaultDevice();
    return s_ShellMetalDevice != nullptr;
}

MTLDevice* ZelkoGetMetalDevice()
{
    return EngineUsesMetal() ? s_ShellMetalDevice : nullptr;
}

NSBundle* ZelkoGetMetalBundle()
{
    return EngineUsesMetal() ? NSBundle::metalBundle() : nullptr;
}

MTLCommandQueue* ZelkoGetMainDisplayMetalQueue()
{
    if (!EngineUsesMetal())
        return nullptr;
    DisplayConnection& main = DisplayManager::Instance().GetMainDisplay();
    main.InitRendering();
    return main.GetSurfaceMTL() != nullptr ? main.GetSurfaceMTL()->commandQueue : nullptr;
}

void ZelkoReleaseMetalDevice()
{
    Release(s_ShellMetalDevice);
    s_ShellMetalDevice = nullptr;
}

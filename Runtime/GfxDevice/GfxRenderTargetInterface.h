#pragma once
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"

// Where a device draws to: render surfaces (their creation, pool hand-over, resolve and
// discard), the active targets and the back buffer, clearing, readback and grabs. A surface is
// made and destroyed through the device that owns it, on the thread that owns the device; the
// surface bookkeeping gets its shared body from GfxDevice.
struct DynamicScaleRecord;

class GfxRenderTargetInterface
{
public:
    // ---- Clearing ----
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) = 0;

    // ---- Render surfaces ----
    // dimension: the surface's texture dimension (2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array).
    virtual RenderSurfaceBase* CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth, int format,
                                                        uint32_t createFlags, uint32_t flags, int dimension = 2) = 0;
    virtual RenderSurfaceBase* CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples, int depth, int format,
                                                        uint32_t createFlags, uint32_t flags, int dimension = 2) = 0;
    virtual void DestroyRenderSurface(RenderSurfaceBase** surface) = 0;
    virtual void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) = 0;
    virtual void ResolveDepthSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) { (void)source, (void)destination; }
    // Copies the depth of the active target into the depth surface of a texture (its colour
    // surface may be null), so that shaders sample what was drawn so far; devices whose targets'
    // depth is sampled as it is do nothing.
    virtual void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) { (void)color, (void)depth; }
    // A hint that the surface is drawn into next with its contents kept; what a device does with
    // it is its own matter (none of this system's devices needs it).
    virtual void SetRenderSurfaceHint(RenderSurfaceBase* surface) { (void)surface; }
    virtual void DiscardContents(RenderSurfaceBase** surface) = 0;
    virtual void OnCameraSetupComplete() {}
    virtual void DiscardDepthContents(RenderSurfaceBase* surface) { (void)surface; }
    virtual RenderSurfaceBase* GetActiveRenderColorSurface(int index) const = 0;
    virtual RenderSurfaceBase* GetActiveRenderDepthSurface() const = 0;
    virtual int GetActiveRenderTargetCount() const = 0;
    virtual int GetActiveRenderSurfaces(RenderSurfaceBase** colorOut, RenderSurfaceBase** depthOut) const = 0;
    virtual int GetCurrentTargetWidth() const = 0;
    virtual int GetCurrentTargetHeight() const = 0;
    virtual bool IsRenderingToBackBuffer() const = 0;
    virtual RenderSurfaceBase* GetBackBufferColorSurface() = 0;
    virtual RenderSurfaceBase* GetBackBufferDepthSurface() = 0;
    virtual void SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) = 0;
    // Hands the device the dynamic-resolution record it reads from now on (kept valid by the
    // scaler's ring); the devices here need nothing of it.
    virtual void SetDynamicScaleRecord(const DynamicScaleRecord* record) { (void)record; }
    virtual size_t GetRenderSurfaceRecordSize(bool isColor) const = 0;
    virtual RenderSurfaceBase* AllocRenderSurface(bool isColor) = 0;
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface) = 0;
    virtual bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) = 0;
    virtual bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) = 0;
    virtual void OnColorSurfaceReturnedToPool(RenderSurfaceBase* surface) { (void)surface; }
    virtual void OnDepthSurfaceReturnedToPool(RenderSurfaceBase* surface) { (void)surface; }
    virtual void OnColorSurfaceTakenFromPool(RenderSurfaceBase* surface, uint32_t flags, const ColorRGBAf& clearColor) { (void)surface, (void)flags, (void)clearColor; }
    virtual void OnDepthSurfaceTakenFromPool(RenderSurfaceBase* surface, uint32_t flags, float clearDepth) { (void)surface, (void)flags, (void)clearDepth; }
    virtual void ScaleRenderSurface(RenderSurfaceBase* surface, float widthScale, float heightScale) { (void)surface, (void)widthScale, (void)heightScale; }
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) = 0;
    virtual void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const = 0;
    virtual void AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID previousTextureID) { (void)surface, (void)previousTextureID; }
    virtual bool IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat) const = 0;
    virtual void PrepareMSAASurfaceForBlit(RenderSurfaceBase* surface, uint32_t flags) { (void)surface, (void)flags; }
    // Per-surface settings a device may keep for its surfaces (an option for colour and for depth
    // surfaces, two parameter sets and the surface's flags word); the devices here keep none.
    virtual void SetColorSurfaceOption(RenderSurfaceBase* surface, bool enable) { (void)surface, (void)enable; }
    virtual void SetDepthSurfaceOption(RenderSurfaceBase* surface, bool enable) { (void)surface, (void)enable; }
    virtual void SetRenderSurfaceParamsA(RenderSurfaceBase* surface, int first, int second, bool flag, int last)
    {
        (void)surface, (void)first, (void)second, (void)flag, (void)last;
    }
    virtual void SetRenderSurfaceParamsB(RenderSurfaceBase* surface, bool flag, int first, int second, bool secondFlag, int last)
    {
        (void)surface, (void)flag, (void)first, (void)second, (void)secondFlag, (void)last;
    }
    virtual void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags) { (void)surface, (void)flags; }
    // Mip generation for the texture behind a colour surface (GfxDevice: its texture id's).
    virtual void GenerateSurfaceMips(RenderSurfaceBase* surface) = 0;
    // A record of 64 bytes that stands in front of another device's surface (its description
    // copied, the surface behind it, a value of the caller's); null where a device makes none.
    // Free clears the caller's pointer.
    virtual RenderSurfaceBase* AllocSurfaceWrapper() { return nullptr; }
    virtual void InitSurfaceWrapper(RenderSurfaceBase** wrapper, RenderSurfaceBase* surface, int value) { (void)wrapper, (void)surface, (void)value; }
    virtual void FreeSurfaceWrapper(RenderSurfaceBase** wrapper) { (void)wrapper; }

    // ---- Readback and grabs ----
    virtual bool ReadbackImage(int left, int top, int right, int bottom, uint8_t* destination) = 0;
    virtual bool ReadPixels(void* image, int x, int y, int width, int height, int destinationX, int destinationY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceBase* surface, int x, int y, int width, int height) = 0;

    // ---- Debug names and default formats ----
    virtual void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) { (void)surface, (void)name; }
    virtual int GetDefaultRenderTextureFormat() const = 0;
    virtual int GetDefaultHDRRenderTextureFormat() const = 0;

    // ---- Stereo targets and the back buffer ----
    virtual void SetStereoTarget(int eye) { (void)eye; }
    virtual void InvalidateBackBuffer() {}
    // Binds the shell's own framebuffer with a value of the caller's; nothing where the back
    // buffer is an ordinary target (every device here).
    virtual void BindDefaultFramebuffer(int value) { (void)value; }
    virtual void SetRenderTargetsImpl(const RenderTargetSetup& setup) = 0;

    // ---- Back buffer ----
    // Makes the back buffer the active target.
    virtual void SetBackBufferActive() = 0;
    // Has the device rebuild its back buffer with a setting of the caller's; true when it did.
    virtual bool ReconfigureBackBuffer(int value) { (void)value; return false; }

protected:
    // Devices are destroyed as GfxDevice, never through one of its interfaces.
    ~GfxRenderTargetInterface() = default;
};

// The current device's render-target operations (GetGfxDevice() seen through this interface).
GfxRenderTargetInterface& GetGfxRenderTargetInterface();

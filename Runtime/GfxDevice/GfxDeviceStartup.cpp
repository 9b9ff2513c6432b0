/*
 * Brings graphics up once and does the upkeep at the end of frames. InitializeGfxDevice installs
 * the new device as the current one before it builds what relies on it, then hooks
 * GfxDeviceFrameEndCallback into the player loop. GfxDeviceFrameMaintenance can be called from the
 * render step or from that hook, and the device's own answer decides which call does the work.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/RenderTargetScaler.h"
#include "Runtime/Graphics/GpuFencePool.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/PlayerLoopNativeHooks.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// The graphics start-up and the end-of-frame maintenance: past the device's creation they set up
// the render textures, the GPU fences and the mesh buffers' frames, which sit above the device.

GfxDevice* InitializeGfxDevice()
{
    if (IsGfxDevice())
        return &GetGfxDevice();
    const GfxThreadingMode previous = GetGfxThreadingMode();
    SetGfxThreadingMode(ChooseGfxThreadingMode());
    // The callbacks see the chosen mode, which the adjustment for the renderer may still change.
    GetGlobalCallbacks().beforeGfxDeviceCreate.Invoke();
    const int renderer = GetRendererForRenderingAPI(ZelkoSelectedRenderingAPI());
    GfxDevice* device = CreateGfxDeviceForRenderer(renderer, 0);
    if (device == nullptr)
    {
        SetGfxThreadingMode(previous);
        return nullptr;
    }
    SetCurrentGfxDevice(device);
    // The mode is read again because creation may have changed it. In a client mode the real
    // device is the one inside the client, so it must not be overwritten with the client.
    if (GetGfxThreadingMode() == kGfxThreadingModeDirect)
    {
        SetRealGfxDevice(device);
        SetRenderThread(GetCurrentGfxThreadID());
    }
    RenderTargetScaler::EnsureCreated();
    GraphicsCaps& caps = GraphicsCaps::Instance();
    caps.UpdateDerivedFlags();
    CreateRenderTextureRegistry();
    if (caps.hasGPUFences)
        CreateGpuFencePool();
    RenderTexture::SetActive(nullptr);
    GetPlayerLoopNativeHooks()[kPlayerLoopNativeHookGfxDeviceFrameEnd] = &GfxDeviceFrameEndCallback;
    ZelkoNotifyGfxInited();
    return device;
}

void GfxDeviceFrameMaintenance(bool inPlayerLoop)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Lets one of the two callers through, so a frame reached by both does not advance the mesh
    // frame index twice.
    if (device.EndsFrameInPlayerLoop() != inPlayerLoop)
        return;
    if (!inPlayerLoop)
        device.CompleteAllGeometryJobs();
    device.SyncAsyncJobs();
    device.NewDynamicVBOFrame(GetMeshFrameIndex());
    // Must follow NewDynamicVBOFrame, which takes the index before it moves on.
    AdvanceMeshFrameIndex();
    if (GpuFencePool* pool = GetGpuFencePool())
        GpuFencePool::Poll(pool);
}

void GfxDeviceFrameEndCallback()
{
    GfxDeviceFrameMaintenance(false);
}

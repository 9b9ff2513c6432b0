#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/GpuFencePool.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoopNativeHooks.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/BootConfigData.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
GfxThreadingMode s_ThreadingMode = kGfxThreadingModeDirect;
int s_NoGraphicsOverride = -1;
GfxDeviceFactoryForTests s_DeviceFactoryForTests = nullptr;

bool BootFlag(const char* key)
{
    const BootConfigData& config = GetBootConfigData();
    return config.HasKey(key) && BootConfigData::ParseBool(config.GetValue(key), false);
}

bool IsGLESRenderer(int r)
{
    return r == kGfxRendererOpenGLES20 || r == kGfxRendererOpenGLES3x || r == kGfxRendererOpenGLESExtra;
}

GfxDevice* NullDeviceInsteadOf(const char* apiName)
{
    PrintfConsole("GfxDevice: the %s device is not built; the run uses the null graphics device\n", apiName);
    return ZELKO_NEW(NullGfxDevice, kMemGfxDevice)();
}
}

GfxThreadingMode GetGfxThreadingMode()
{
    return s_ThreadingMode;
}

void SetGfxThreadingMode(GfxThreadingMode mode)
{
    s_ThreadingMode = mode;
}

GfxThreadingMode ChooseGfxThreadingMode()
{
    if (BootFlag("force-gfx-direct"))
        return kGfxThreadingModeDirect;
    if (BootFlag("force-gfx-st"))
        return kGfxThreadingModeNonThreaded;
    if (BootFlag("force-gfx-mt"))
        return kGfxThreadingModeThreaded;
    if (!IsInteractiveSession())
        return kGfxThreadingModeNonThreaded;
    if (BootFlag("gfx-disable-mt-rendering"))
        return kGfxThreadingModeDirect;
    return GetProcessorCount() > 1 ? kGfxThreadingModeThreaded : kGfxThreadingModeDirect;
}

GfxThreadingMode AdjustGfxThreadingModeForRenderer(GfxThreadingMode mode, int renderer)
{
    if ((renderer == 8 || renderer == 11 || renderer == 22) && (mode == 3 || mode == 4))
        mode = kGfxThreadingModeThreaded;
    if (mode == kGfxThreadingModeNativeGraphicsJobs && renderer != 13 && renderer != 18 && renderer != 21 && renderer != 23)
        mode = kGfxThreadingModeGraphicsJobs;
    switch (renderer)
    {
        case 2:
        case 4:
        case 12:
        case 13:
        case 14:
        case 16:
        case 18:
        case 21:
        case 22:
        case 23:
            return mode;
        default:
            return kGfxThreadingModeDirect;
    }
}

int GetRendererForRenderingAPI(int api)
{
    switch (api)
    {
        case kZelkoApiOpenGLES2:
            return kGfxRendererOpenGLES20;
        case kZelkoApiOpenGLES3:
            return kGfxRendererOpenGLES3x;
        case kZelkoApiMetal:
            return kGfxRendererMetal;
        default:
            return kGfxRendererNull;
    }
}

bool IsNoGraphicsRun()
{
    if (s_NoGraphicsOverride >= 0)
        return s_NoGraphicsOverride != 0;
    return HasCommandLineOption(core::string("nographics"));
}

void SetNoGraphicsRunOverride(int value)
{
    s_NoGraphicsOverride = value;
}

void SetGfxDeviceFactoryForTests(GfxDeviceFactoryForTests factory)
{
    s_DeviceFactoryForTests = factory;
}

GfxDevice* CreateRealGfxDevice(int renderer)
{
    SetRenderThread(GetCurrentGfxThreadID());
    if (s_DeviceFactoryForTests != nullptr)
        return s_DeviceFactoryForTests(renderer);
    if (IsGLESRenderer(renderer))
    {
        if (GfxDevice* device = CreateGfxDeviceGLES(renderer))
            return device;
        return kGfxDeviceGLESBuilt ? nullptr : NullDeviceInsteadOf("OpenGL ES");
    }
    if (renderer == kGfxRendererMetal)
    {
        if (GfxDevice* device = CreateGfxDeviceMetal())
            return device;
        return kGfxDeviceMetalBuilt ? nullptr : NullDeviceInsteadOf("Metal");
    }
    if (renderer == kGfxRendererNull && IsNoGraphicsRun())
        return ZELKO_NEW(NullGfxDevice, kMemGfxDevice)();
    return nullptr;
}

GfxDevice* CreateClientGfxDevice(int renderer, int flags)
{
    (void)flags;
    const GfxThreadingMode mode = GetGfxThreadingMode();
    if (mode != kGfxThreadingModeDirect)
    {
        PrintfConsole("GfxDevice: creating device client; threaded=%i\n", IsGfxThreadingModeThreaded(mode) ? 1 : 0);
        // Until the threaded client exists the API device is driven direct on this thread.
        PrintfConsole("GfxDevice: the device client is not built; the device runs direct\n");
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    GfxDevice* device = CreateRealGfxDevice(renderer);
    if (device == nullptr)
    {
        SetGfxThreadingMode(mode);
        return nullptr;
    }
    SetRealGfxDevice(device);
    SetRenderThread(GetCurrentGfxThreadID());
    return device;
}

GfxDevice* CreateGfxDeviceForRenderer(int renderer, int flags)
{
    const GfxThreadingMode previous = GetGfxThreadingMode();
    SetGfxThreadingMode(AdjustGfxThreadingModeForRenderer(previous, renderer));
    GfxDevice* device = CreateClientGfxDevice(renderer, flags);
    if (device == nullptr)
        SetGfxThreadingMode(previous);
    return device;
}

GfxDevice* InitializeGfxDevice()
{
    if (IsGfxDevice())
        return &GetGfxDevice();
    const GfxThreadingMode previous = GetGfxThreadingMode();
    SetGfxThreadingMode(ChooseGfxThreadingMode());
    GetGlobalCallbacks().beforeGfxDeviceCreate.Invoke();
    const int renderer = GetRendererForRenderingAPI(ZelkoSelectedRenderingAPI());
    GfxDevice* device = CreateGfxDeviceForRenderer(renderer, 0);
    if (device == nullptr)
    {
        SetGfxThreadingMode(previous);
        return nullptr;
    }
    SetCurrentGfxDevice(device);
    if (GetGfxThreadingMode() == kGfxThreadingModeDirect)
    {
        SetRealGfxDevice(device);
        SetRenderThread(GetCurrentGfxThreadID());
    }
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
    if (device.EndsFrameInPlayerLoop() != inPlayerLoop)
        return;
    if (!inPlayerLoop)
        device.CompleteAllGeometryJobs();
    device.SyncAsyncJobs();
    device.NewDynamicVBOFrame(GetMeshFrameIndex());
    AdvanceMeshFrameIndex();
    if (GpuFencePool* pool = GetGpuFencePool())
        GpuFencePool::Poll(pool);
}

void GfxDeviceFrameEndCallback()
{
    GfxDeviceFrameMaintenance(false);
}

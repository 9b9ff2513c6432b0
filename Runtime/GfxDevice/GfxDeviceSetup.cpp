/*
 * Decides how rendering is threaded and makes the graphics device for a renderer number, using
 * drivers that register themselves in a table. CreateGfxDeviceForRenderer narrows the current mode
 * to one the renderer takes, CreateClientGfxDevice turns that mode into a bare device or a client
 * around one, and CreateRealGfxDevice looks up the driver and calls its factory. The mode is one
 * file-wide variable that these steps read and rewrite, so it must be set before creation starts.
 * A step that fails after changing it puts back the value it found.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/BootConfigData.h"
#include "Runtime/Utilities/ShellRendering.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
GfxThreadingMode s_ThreadingMode = kGfxThreadingModeDirect;
int s_NoGraphicsOverride = -1;
GfxDeviceFactoryForTests s_DeviceFactoryForTests = nullptr;

bool BootFlag(const char* key)
{
    // A key missing from the boot options counts as off, without its value being asked for.
    const BootConfigData& config = GetBootConfigData();
    return config.HasKey(key) && BootConfigData::ParseBool(config.GetValue(key), false);
}

// The drivers' table, filled before main from the drivers' own units (hence made on first use)
// and never reset: the drivers are the program's, not a run's.
struct DriverTable
{
    GfxDriver drivers[kGfxDriverKindCount];
    bool registered[kGfxDriverKindCount] = {};
};

DriverTable& Drivers()
{
    static DriverTable table;
    return table;
}

const GfxDriver* RegisteredDriver(int kind)
{
    const DriverTable& table = Drivers();
    // The range test has to come first: GetGfxDriverKindForRenderer gives -1 for an unknown
    // renderer, and that must not index the arrays.
    return kind >= 0 && kind < kGfxDriverKindCount && table.registered[kind] ? &table.drivers[kind] : nullptr;
}

GfxDevice* CreateNullDevice()
{
    const GfxDriver* null = RegisteredDriver(kGfxDriverNull);
    return null != nullptr && null->createDevice != nullptr ? null->createDevice(kGfxRendererNull) : nullptr;
}

GfxDevice* NullDeviceInsteadOf(const char* apiName)
{
    PrintfConsole("GfxDevice: the %s device is not built; the run uses the null graphics device\n", apiName);
    return CreateNullDevice();
}
}

int GetGfxDriverKindForRenderer(int renderer)
{
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLESExtra)
        return kGfxDriverOpenGLES;
    if (renderer == kGfxRendererMetal)
        return kGfxDriverMetal;
    if (renderer == kGfxRendererNull)
        return kGfxDriverNull;
    return -1;
}

void RegisterGfxDriver(GfxDriverKind kind, const GfxDriver& driver)
{
    if (kind < 0 || kind >= kGfxDriverKindCount)
    {
        AssertString("kind >= 0 && kind < kGfxDriverKindCount");
        return;
    }
    DriverTable& table = Drivers();
    // The record is copied, and a second registration of the same kind replaces the first. Only
    // the apiName pointer is copied, so its string must stay alive.
    table.drivers[kind] = driver;
    table.registered[kind] = true;
}

const GfxDriver* FindGfxDriver(int kind)
{
    return RegisteredDriver(kind);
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
    // The order of the tests is the precedence: with both force-gfx-direct and force-gfx-mt set,
    // the result is direct. The forced modes also hold in a non-interactive run, while
    // gfx-disable-mt-rendering is reached only in an interactive one.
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
    // Modes 3 and 4 become 2 for these renderers. Only 22 keeps that 2; 8 and 11 are not in the
    // switch below and still end up direct.
    if ((renderer == 8 || renderer == 11 || renderer == 22) && (mode == 3 || mode == 4))
        mode = kGfxThreadingModeThreaded;
    // Renderer 16 asked for mode 4 drops to 3 here and leaves the switch with 3.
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
        // Renderers 4, 8, 11 and 17 land here, so even mode 1 turns into direct for them.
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
    // Comes before every factory call, the test factory's included, so the device is made with the
    // calling thread already set as the render thread.
    SetRenderThread(GetCurrentGfxThreadID());
    if (s_DeviceFactoryForTests != nullptr)
        return s_DeviceFactoryForTests(renderer);
    const int kind = GetGfxDriverKindForRenderer(renderer);
    // GetRendererForRenderingAPI maps an unknown API to renderer 4, so outside a run without
    // graphics such an API makes creation fail instead of quietly giving a null device.
    if (kind == kGfxDriverNull)
        return IsNoGraphicsRun() ? CreateNullDevice() : nullptr;
    const GfxDriver* driver = RegisteredDriver(kind);
    // Kind -1 ends here too: renderer 13 passes the mode adjustment but belongs to no driver
    // family, so it gets no device.
    if (driver == nullptr || driver->createDevice == nullptr)
        return nullptr;
    if (GfxDevice* device = driver->createDevice(renderer))
        return device;
    // The replacement can itself be null when no null driver is registered, so callers still have
    // to check the result.
    return driver->built ? nullptr : NullDeviceInsteadOf(driver->apiName);
}

GfxDevice* CreateClientGfxDevice(int renderer, int flags)
{
    (void)flags;
    const GfxThreadingMode mode = GetGfxThreadingMode();
    if (mode == kGfxThreadingModeDirect)
    {
        GfxDevice* device = CreateRealGfxDevice(renderer);
        if (device == nullptr)
            return nullptr;
        SetRealGfxDevice(device);
        SetRenderThread(GetCurrentGfxThreadID());
        return device;
    }
    // The render worker runs when the boot options ask for the threaded mode; the automatic choice
    // of a threaded mode keeps the client without a worker until the player's measurement of the
    // two decides between them.
    const bool threaded = IsGfxThreadingModeThreaded(mode) && BootFlag("force-gfx-mt") && !BootFlag("force-gfx-direct");
    PrintfConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    // Done before the device is made, so the stored mode already matches a client without a
    // worker. Mode 2 chosen for its processor count, with no force-gfx-mt, becomes 1 here.
    if (IsGfxThreadingModeThreaded(mode) && !threaded)
        SetGfxThreadingMode(kGfxThreadingModeNonThreaded);
    GfxDevice* real = CreateRealGfxDevice(renderer);
    if (real == nullptr)
    {
        // Takes back the switch to mode 1 above.
        SetGfxThreadingMode(mode);
        return nullptr;
    }
    SetRealGfxDevice(real);
    SetRenderThread(GetCurrentGfxThreadID());
    return ZELKO_NEW(GfxDeviceClient, kMemGfxDevice)(real, threaded);
}

bool IsGfxThreadingModeForced()
{
    // force-gfx-direct wins over the other two, matching the order in ChooseGfxThreadingMode.
    return !BootFlag("force-gfx-direct") && (BootFlag("force-gfx-st") || BootFlag("force-gfx-mt"));
}

GfxDevice* CreateGfxDeviceForRenderer(int renderer, int flags)
{
    const GfxThreadingMode previous = GetGfxThreadingMode();
    // A mode the boot options force is kept for the OpenGL ES renderers too, so that the game's
    // own device can run behind the client; the automatic choice keeps them direct.
    const bool forcedOnGLES = IsGfxThreadingModeForced() && GetGfxDriverKindForRenderer(renderer) == kGfxDriverOpenGLES;
    // What is kept is the stored mode, not one read again from the options, so the caller must
    // have set it beforehand. For renderer 11 under force-gfx-mt, 2 stays 2, where the adjustment
    // would give 0.
    SetGfxThreadingMode(forcedOnGLES ? previous : AdjustGfxThreadingModeForRenderer(previous, renderer));
    GfxDevice* device = CreateClientGfxDevice(renderer, flags);
    // CreateClientGfxDevice restores only the adjusted mode it started with, so the mode from
    // before the adjustment has to come back here.
    if (device == nullptr)
        SetGfxThreadingMode(previous);
    return device;
}

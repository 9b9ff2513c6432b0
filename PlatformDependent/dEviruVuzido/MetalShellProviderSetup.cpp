#include "Platform/Metal/MetalLayer.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include "PlatformDependent/dEviruVuzido/MetalHelper.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "PlatformDependent/dEviruVuzido/ZelkoSurfaceInterface.h"
#include "Runtime/GfxDevice/Metal/MetalShellProvider.h"
#include "Runtime/Utilities/RunBeforeMain.h"

// The Metal device's displays, drawables, frame brackets and device facts are the shell's: the
// player's start-up hands them to the device before main, so the device never includes the
// platform.

namespace
{
ZelkoDisplaySurfaceMTL* MainSurfaceMTL()
{
    DisplayManager* manager = DisplayManager::Existing();
    return manager != nullptr ? manager->GetMainDisplay().GetSurfaceMTL() : nullptr;
}

const RunBeforeMain s_MetalShellProviderInstall([] {
    MetalShellProvider& provider = GetMetalShellProvider();
    provider.metalDevice = &ZelkoGetMetalDevice;
    provider.metalBundle = &ZelkoGetMetalBundle;
    provider.mainDisplayQueue = &ZelkoGetMainDisplayMetalQueue;
    provider.nextDrawable = [](void* owner) {
        ZelkoDisplaySurfaceMTL* surface = static_cast<ZelkoDisplaySurfaceMTL*>(owner);
        return ZelkoNextDrawable(surface) != nullptr ? surface->drawable : static_cast<metalsw::CAMetalDrawable*>(nullptr);
    };
    provider.installTextureDescriptorUsage = &ZelkoInstallMetalTextureDescriptorUsage;
    // The main display's record (its queues) exists before the device asks for its queue.
    provider.initMainDisplayRendering = [] { ZelkoGetMainDisplayMetalQueue(); };
    provider.startFrameRendering = &ZelkoStartFrameRendering;
    provider.endFrameRendering = &ZelkoEndFrameRendering;
    provider.notifyPresent = [] { ZelkoNotifyPresent(nullptr); };
    provider.mainDisplayColorSurface = [] {
        ZelkoDisplaySurfaceMTL* surface = MainSurfaceMTL();
        return surface != nullptr ? surface->renderColorBuffer : static_cast<RenderSurfaceBase*>(nullptr);
    };
    provider.mainDisplayDepthSurface = [] {
        ZelkoDisplaySurfaceMTL* surface = MainSurfaceMTL();
        return surface != nullptr ? surface->renderDepthBuffer : static_cast<RenderSurfaceBase*>(nullptr);
    };
    provider.usesWideColorGamut = [] { return ZelkoUsesWideColorGamut() != 0; };
    provider.osVersionNumber = &GetOperatingSystemVersionNumber;
    provider.physicalMemoryMB = &GetPhysicalMemoryMB;
});
}  // namespace

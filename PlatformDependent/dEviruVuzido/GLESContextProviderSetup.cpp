#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GLESContextProvider.h"
#include "Runtime/Utilities/RunBeforeMain.h"

// The OpenGL ES device's contexts, displays, present and device facts are the shell's: the
// player's start-up hands them to the device before main, so the device below never includes the
// platform.

namespace
{
const RunBeforeMain s_GLESContextProviderInstall([] {
    GLESContextProvider& provider = GetGLESContextProvider();
    provider.selectedRenderingAPI = &ZelkoSelectedRenderingAPI;
    provider.createMasterContext = &CreateMasterGraphicsContext;
    provider.acquireContext = &AcquireGLESContext;
    provider.releaseContext = &ReleaseGLESContext;
    provider.isContextLost = &IsGLESContextLost;
    provider.destroyContexts = &ZelkoDestroyGLESContexts;
    provider.currentContext = &ZelkoGetCurrentGLESContext;
    provider.releaseDisplaySurfaces = &ZelkoReleaseDisplaySurfacesGLES;
    provider.presentFrame = &PresentFrameGLES;
    provider.releaseFrameRecord = &ReleaseGLESFrameRecord;
    provider.deviceGeneration = &ZelkoGetDeviceGeneration;
    provider.graphicsMemoryMB = &GetGraphicsMemoryMB;
});
}

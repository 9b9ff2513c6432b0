#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

struct DisplayConnection
{
    bool viewCreated = false;
    ZelkoDisplaySurfaceBase surface;
};

namespace
{
DisplayConnection s_MainDisplay;

// A run's view goes with its clean-up; the next run's first size query makes it again.
void ForgetMainDisplayView(void*)
{
    s_MainDisplay = DisplayConnection();
}

InitCleanupRegistry::Node s_MainDisplayNode;
RegisterInitCleanup s_MainDisplayRegistration(s_MainDisplayNode, nullptr, &ForgetMainDisplayView, 0);

// Handles come from managed code, so only the shell's own displays are ever dereferenced.
DisplayConnection* FindDisplay(const void* nativeDisplay)
{
    return nativeDisplay == &s_MainDisplay ? &s_MainDisplay : nullptr;
}
}

int ZelkoDisplayCount()
{
    return 1;
}

int ZelkoShouldRenderDisplay(int index)
{
    return index == 0 ? 1 : 0;
}

DisplayConnection* ZelkoGetMainDisplay()
{
    return &s_MainDisplay;
}

void ZelkoGetDisplayRenderingSize(const void* nativeDisplay, int32_t* width, int32_t* height)
{
    DisplayConnection* display = FindDisplay(nativeDisplay);
    if (display == nullptr)
        return;
    display->viewCreated = true;
    const ScreenManager& screen = ScreenManager::Instance();
    if (width != nullptr)
        *width = screen.GetWidth();
    if (height != nullptr)
        *height = screen.GetHeight();
}

bool ZelkoIsDisplayViewCreated(const void* nativeDisplay)
{
    const DisplayConnection* display = FindDisplay(nativeDisplay);
    return display != nullptr && display->viewCreated;
}

ZelkoDisplaySurfaceBase* ZelkoGetMainDisplaySurface()
{
    return &s_MainDisplay.surface;
}

void ZelkoRecreateMainDisplaySurface(const RenderingSurfaceParams& params)
{
    const ScreenManager& screen = ScreenManager::Instance();
    ZelkoDisplaySurfaceBase& surface = s_MainDisplay.surface;
    surface.targetW = params.renderW > 0 ? params.renderW : screen.GetWidth();
    surface.targetH = params.renderH > 0 ? params.renderH : screen.GetHeight();
    surface.msaaSamples = params.msaaSampleCount;
    surface.srgb = params.srgb;
    surface.wideColor = params.wideColor;
    surface.disableDepthAndStencil = params.disableDepthAndStencil;
    ++surface.recreations;
    // On OpenGL ES the surface is the system framebuffer the device renders the display into.
    if (IsGLESDeviceRunning())
        ZelkoRecreateSystemFramebufferGLES(surface.targetW, surface.targetH, ZelkoIsWindowedGLES());
}

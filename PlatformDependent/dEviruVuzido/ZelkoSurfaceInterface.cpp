/*
 * Answers the shell's questions about display settings, and moves the device between the shell's
 * surfaces and the back buffer. Queries that read the quality or player settings directly fall
 * back to the caller's default or 0 when there are none. ZelkoPresentSurface finds the blit
 * texture and passes on to ZelkoPresentSurfaceThrough, which targets the system surface, draws and
 * returns to the back buffer. The device is touched only after IsGfxDevice has answered yes.
 */
#include "PlatformDependent/dEviruVuzido/ZelkoSurfaceInterface.h"
#include <algorithm>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
constexpr int kWideColorGamut = 3;

RenderTargetSetup OneColorTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint8_t loadAction)
{
    // The braces zero whatever is not set below. A null colour gives a colour count of 0, which
    // leaves a depth-only setup, and the one load action serves colour and depth alike.
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.cubemapFace = -1;
    setup.colorLoadAction[0] = loadAction;
    setup.depthLoadAction = loadAction;
    return setup;
}

// An id the resource map cannot hold: logged as the map logs it.
bool OutOfRange(uint32_t id)
{
    if (id <= ResourceIDMap::kMaxID)
        return false;
    ErrorString(Format("Resource ID out of range in %s: %u (max is %u)", "GetResource", id, ResourceIDMap::kMaxID).c_str());
    return true;
}
}

int ZelkoGetAntiAliasingSamples(int defaultSamples)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Settings without levels count as no settings. The clamp covers the default as well: 8
    // becomes 4 and -1 becomes 0.
    const int samples = quality != nullptr && !quality->GetLevels().empty() ? quality->GetCurrent().antiAliasing : defaultSamples;
    return std::clamp(samples, 0, 4);
}

int ZelkoIsLinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace ? 1 : 0;
}

int ZelkoUsesWideColorGamut()
{
    return GetActiveColorGamut() == kWideColorGamut ? 1 : 0;
}

int ZelkoGetMetalFramebufferOnly()
{
    const PlayerSettings* settings = FindPlayerSettings();
    return settings != nullptr && settings->metalFramebufferOnly ? 1 : 0;
}

int ZelkoGetDisableDepthAndStencilBuffers()
{
    const PlayerSettings* settings = FindPlayerSettings();
    return settings != nullptr && settings->disableDepthAndStencilBuffers ? 1 : 0;
}

bool ZelkoIsColorGamutSupported(int gamut)
{
    // The wide gamut also needs the device's capability of showing it, which no device of this
    // platform reports.
    return gamut == 0;
}

int GetActiveColorGamut()
{
    const PlayerSettings* settings = FindPlayerSettings();
    if (settings == nullptr)
        return 0;
    // List order is preference order. With the list 3, 0 the loop passes over 3 and returns 0, the
    // same answer as for an empty list, so ZelkoUsesWideColorGamut then answers 0.
    for (int32_t gamut : settings->m_ColorGamuts)
        if (ZelkoIsColorGamutSupported(gamut))
            return gamut;
    return 0;
}

void ZelkoDestroyRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // A surface that is the current target would be reached after it went.
    if (IsGfxDevice())
    {
        GfxDevice& device = GetRealGfxDevice();
        // Colour slot 0 is the one OneColorTarget fills. The switch must come before the destroy
        // call below, while the surface still exists.
        if (device.GetActiveRenderColorSurface(0) == surface || device.GetActiveRenderDepthSurface() == surface)
            device.SetBackBufferActive();
    }
    ZelkoDestroyShellSurfaceGLES(surface);
}

void ZelkoSetRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The load action keeps what the surfaces already hold, so binding them does not erase an
    // earlier drawing.
    if (IsGfxDevice())
        GetRealGfxDevice().SetRenderTargets(OneColorTarget(color, depth, kGfxLoadActionLoad));
}

bool ZelkoPresentSurface(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth)
{
    LowerResBlitTexture* blit = ScreenManager::Instance().GetBlitTexture();
    return blit != nullptr && ZelkoPresentSurfaceThrough(uint32_t(blit->GetTextureID()), source, systemColor, systemDepth);
}

bool ZelkoPresentSurfaceThrough(uint32_t blitTextureID, RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth)
{
    if (source == nullptr || systemColor == nullptr || !IsGfxDevice())
        return false;
    // An id the map cannot hold maps to nothing: drawing through it would show garbage.
    if (OutOfRange(source->textureID) || OutOfRange(blitTextureID))
        return false;
    // Looked up only after both ids passed the range check. A name of 0 leaves before any target
    // or texture registration has changed.
    const uint32_t name = ZelkoGetTextureNameGLES(source->textureID);
    if (name == 0)
        return false;
    GfxDevice& device = GetRealGfxDevice();
    // Ties the blit texture's id to the source's GL texture, so the draw reads the source's pixels
    // without an intermediate copy. The name is widened to pointer size first because the call
    // takes a native pointer.
    device.RegisterNativeTexture(blitTextureID, reinterpret_cast<void*>(uintptr_t(name)));
    LowerResBlitTexture* blit = ScreenManager::Instance().GetBlitTexture();
    // A caller may pass the id of another blit texture; the screen manager's own then keeps its
    // size.
    if (blit != nullptr && uint32_t(blit->GetTextureID()) == blitTextureID)
        blit->SetSize(int(source->width), int(source->height));
    device.SetRenderTargets(OneColorTarget(systemColor, systemDepth, kGfxLoadActionClear));
    // The viewport follows the system surface, not the source: a 960 by 540 source shown on a 1920
    // by 1080 surface gets a 1920 by 1080 viewport.
    device.SetViewport(GfxDisplayRect{0, 0, int(systemColor->width), int(systemColor->height)});
    // The result is held rather than returned at once, so the back buffer becomes active again
    // even after a failed draw.
    const bool drawn = ZelkoDrawPresentBlitterGLES(blitTextureID, ZelkoIsLinearColorSpace() != 0);
    // The engine's next work goes to its own surfaces again.
    device.SetBackBufferActive();
    return drawn;
}

void ZelkoDisplayDisconnectedCleanup(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (IsGfxDevice())
        GetRealGfxDevice().FinishRendering();
    dynamic_array<Object*> cameras(kMemTempAlloc);
    Object::FindObjectsOfType(Camera::GetTypeStatic(), cameras, false);
    for (Object* object : cameras)
    {
        Camera& camera = *static_cast<Camera*>(object);
        // A null argument matches no camera; without the null checks, a null depth would match
        // every camera whose depth buffer is null. One matching buffer is enough, and both are
        // then reset together.
        const bool onDisplay = (color != nullptr && camera.GetTargetColorBuffer() == color) || (depth != nullptr && camera.GetTargetDepthBuffer() == depth);
        if (onDisplay)
            camera.SetTargetBuffers(nullptr, nullptr);
    }
}

void ZelkoRecreateRenderingSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color == nullptr)
        return;
    // The shell registered the pair as the back buffer when it bound them: making the back buffer
    // active makes them the target.
    (void)depth;
    // The size is passed on even without a device, whereas a null colour returned above and left
    // both size and target as they were.
    ZelkoSetRenderingSize(int(color->width), int(color->height));
    if (IsGfxDevice())
        GetRealGfxDevice().SetBackBufferActive();
}

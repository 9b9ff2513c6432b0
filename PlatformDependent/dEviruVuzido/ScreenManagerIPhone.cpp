/*
 * Keeps the one screen record that the shell and the engine share. The shell pushes sizes, safe
 * area and orientation in through the Zelko functions, while the engine leaves resolution and
 * orientation requests in it. A requested size is turned to match the orientation, and
 * SetScreenSize prefers it to the screen's own size as the rendering size. The object can be used
 * before CreateScreenManager and after DestroyScreenManager; the first merely lets
 * GetScreenManagerPtr hand it out, the second withdraws it and resets most of its state.
 */
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include <cstdio>
#include "PlatformDependent/dEviruVuzido/ApplicationServices.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/ShellHooks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
// Gates GetScreenManagerPtr alone; Instance works whatever its value.
bool s_Created = false;
}

namespace
{
// Made by its first user (the shell reports the size before the engine starts); the runtime's
// clean-up destroys it, and the next run makes a fresh one.
LazyStaticObject<ScreenManager> s_Instance(kMemManager, "Managers", "ScreenManager", false);
}

ScreenManager& ScreenManager::Instance()
{
    return s_Instance.GetOrCreate();
}

void ScreenManager::SetRenderingSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
}

void ScreenManager::GetDisplayRect(int, GfxDisplayRect& rect) const
{
    rect.x = 0;
    rect.y = 0;
    rect.width = m_Width;
    rect.height = m_Height;
}

void ScreenManager::SetCursorLockMode(CursorLockMode mode)
{
    m_CursorLock = mode;
    ApplyCursorLock();
}

void ScreenManager::SetCursorLockSuspended(int bits, bool resume)
{
    if (resume)
        ClearBlockingBits(bits);
    else
        SetBlockingBits(bits);
    // Must follow the mask change, since IsCursorLocked reads the mask. With bits 1 and 4 both
    // set, clearing 4 leaves 1, so the lock stays off.
    ApplyCursorLock();
}

void ScreenManager::SetOrientationEnabled(unsigned mask, bool enabled)
{
    if (enabled)
        m_EnabledOrientations |= mask;
    else
        m_EnabledOrientations &= ~mask;
    if (void (*refresh)() = GetShellHooks().refreshAutorotation)
        refresh();
}

bool ScreenManager::IsOrientationEnabled(int orientation) const
{
    // The range check keeps the shift between 0 and 31, where shifting a 32-bit value is defined.
    return orientation >= 1 && orientation <= 32 && (m_EnabledOrientations & (1u << (orientation - 1))) != 0;
}

void ScreenManager::RequestOrientation(int orientation)
{
    m_PendingOrientation = orientation;
    m_OrientationRequested = true;
    m_AutorotationRequested = orientation == 5;
    OrientRequestedSize(orientation);
}

void ScreenManager::OrientRequestedSize(int orientation)
{
    int& w = m_RequestedIOSWidth;
    int& h = m_RequestedIOSHeight;
    if (w < 1 || h < 1)
        return;
    const bool portrait = orientation == 1 || orientation == 2;
    const bool landscape = orientation == 3 || orientation == 4;
    // 1920 x 1080 with orientation 1 becomes 1080 x 1920, and a second call then changes nothing.
    // A square size is never swapped, and orientations 0 and 5 leave any size as it is.
    if ((portrait && h < w) || (landscape && w < h))
    {
        const int swapped = w;
        w = h;
        h = swapped;
    }
}

int ScreenManager::SetScreenSize(int width, int height, int orientation)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    m_Orientation = orientation;
    // The rendering size and the requested size stay as they were until a known orientation
    // arrives.
    if (orientation == 0)
        return 0;
    // Unsigned, as the shell's sizes are: a wide screen is landscape whatever the view said.
    const unsigned w = unsigned(width);
    const unsigned h = unsigned(height);
    // A 2000 x 1000 screen reported as 1 is recorded as 3, and 2 as 4; a 1000 x 2000 screen
    // reported as 3 is recorded as 2, and 4 as 1. Equal sides keep the reported value.
    if (h < w && (orientation == 1 || orientation == 2))
        orientation = orientation == 1 ? 3 : 4;
    else if (w < h && (orientation == 3 || orientation == 4))
        orientation = orientation == 3 ? 2 : 1;
    m_Orientation = orientation;
    // Has to run before the rendering size is chosen: on a 2000 x 1000 screen a request of 600 x
    // 800 is first turned to 800 x 600 and then used. Each side without a positive request falls
    // back to the screen's.
    OrientRequestedSize(orientation);
    m_Width = m_RequestedIOSWidth > 0 ? m_RequestedIOSWidth : width;
    m_Height = m_RequestedIOSHeight > 0 ? m_RequestedIOSHeight : height;
    return m_Orientation;
}

float ScreenManager::GetDPI() const
{
    return ZelkoGetScreenDPI();
}

void ScreenManager::RequestResolution(int width, int height, int fullscreenMode, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreenMode = fullscreenMode;
    m_RequestedRefreshRate = refreshRate;
    m_RequestedIOSWidth = width;
    m_RequestedIOSHeight = height;
    // Turns just the size meant for the shell's surface, and a pending orientation wins over the
    // recorded one. With orientation 1 pending, a request for 1280 x 720 gives 720 x 1280 here,
    // while the pending values for ApplyRequestedResolution stay 1280 x 720.
    OrientRequestedSize(m_OrientationRequested ? m_PendingOrientation : m_Orientation);
}

void ScreenManager::RerequestResolution()
{
    // GetFullscreenMode itself answers -1, so a mode nobody asked for stays unrequested, whereas a
    // missing width or height becomes the current rendering size and a missing rate becomes 60.
    RequestResolution(m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth(), m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight(),
                      m_RequestedFullscreenMode != -1 ? m_RequestedFullscreenMode : GetFullscreenMode(),
                      m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate);
}

bool ScreenManager::ApplyRequestedResolution()
{
    // One value other than -1, even 0, is enough to make the request pending.
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullscreenMode == -1 && m_RequestedRefreshRate == -1)
        return false;
    SetResolutionImmediate(m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth(), m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight(),
                           m_RequestedFullscreenMode != -1 ? m_RequestedFullscreenMode : GetFullscreenMode(),
                           m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate);
    // The size in m_RequestedIOSWidth and m_RequestedIOSHeight is kept, so later SetScreenSize
    // calls still render at it.
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullscreenMode = m_RequestedRefreshRate = -1;
    return true;
}

void ScreenManager::SetScreenOrientation(int)
{
    PrintfConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

LowerResBlitTexture* ScreenManager::GetBlitTexture()
{
    return GetLowerResBlitTexture();
}

int ScreenManager::GetSleepTimeout() const
{
    // SetSleepTimeout stores no number, so an enabled timer reads as 15 whatever was passed.
    return ZelkoIsIdleTimerEnabled() ? 15 : -1;
}

void ScreenManager::ClearOrientationRequest()
{
    // m_AutorotationRequested is left alone, so IsAutorotationRequested goes on answering for the
    // last request.
    m_OrientationRequested = false;
    m_PendingOrientation = 0;
}

void ScreenManager::InitOrientationsFromSettings(bool portrait, bool portraitUpsideDown, bool landscapeRight, bool landscapeLeft)
{
    // The first argument is a mask, not an orientation number: 8 is the bit of orientation 4 and 4
    // that of orientation 3. Each call also triggers the shell's refresh hook, if installed.
    SetOrientationEnabled(1, portrait);
    SetOrientationEnabled(2, portraitUpsideDown);
    SetOrientationEnabled(8, landscapeRight);
    SetOrientationEnabled(4, landscapeLeft);
}

void ScreenManager::ApplyDefaultOrientation(int setting)
{
    static const int kRequested[] = {1, 2, 4, 3};
    if (setting >= 0 && setting < 4)
        RequestOrientation(kRequested[setting]);
}

void ScreenManager::UpdateResolution()
{
    ApplyRequestedResolution();
}

void ScreenManager::ResetState()
{
    *this = ScreenManager();
}

void CreateScreenManager()
{
    s_Created = true;
}

void DestroyScreenManager()
{
    // The screen is the shell's report, which outlives the engine.
    ScreenManager& screen = ScreenManager::Instance();
    const int width = screen.GetWidth();
    const int height = screen.GetHeight();
    const int screenWidth = screen.GetScreenWidth();
    const int screenHeight = screen.GetScreenHeight();
    // A copy, not a reference: GetSafeArea refers into the object that ResetState is about to
    // overwrite. The orientation is not carried over and returns to 1.
    const Rectf safeArea = screen.GetSafeArea();
    screen.ResetState();
    screen.SetRenderingSize(width, height);
    screen.m_ScreenWidth = screenWidth;
    screen.m_ScreenHeight = screenHeight;
    screen.m_SafeArea = safeArea;
    s_Created = false;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_Created ? &ScreenManager::Instance() : nullptr;
}

void ScreenManager::SetSleepTimeout(int timeout)
{
    ZelkoSetIdleTimerEnabled(timeout != -1);
}

int ZelkoSetScreenSize(int width, int height, int orientation)
{
    return ScreenManager::Instance().SetScreenSize(width, height, orientation);
}

void ZelkoSetSafeArea(float x, float y, float width, float height)
{
    ScreenManager::Instance().SetSafeArea(Rectf(x, y, width, height));
}

void ZelkoSetRenderingSize(int width, int height)
{
    ScreenManager::Instance().SetRenderingSize(width, height);
    GetRenderManager().UpdateCameraAspects();
}

#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/ApplicationServices.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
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
    ApplyCursorLock();
}

void ScreenManager::SetOrientationEnabled(unsigned mask, bool enabled)
{
    if (enabled)
        m_EnabledOrientations |= mask;
    else
        m_EnabledOrientations &= ~mask;
}

bool ScreenManager::IsOrientationEnabled(int orientation) const
{
    return orientation >= 1 && orientation <= 32 && (m_EnabledOrientations & (1u << (orientation - 1))) != 0;
}

void ScreenManager::RequestOrientation(int orientation)
{
    m_PendingOrientation = orientation;
    m_OrientationRequested = true;
    m_AutorotationRequested = orientation == 5;
}

void ScreenManager::ClearOrientationRequest()
{
    m_OrientationRequested = false;
    m_PendingOrientation = 0;
}

void ScreenManager::InitOrientationsFromSettings(bool portrait, bool portraitUpsideDown, bool landscapeRight, bool landscapeLeft)
{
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
    // The rendering size is the shell's report, which outlives the engine.
    ScreenManager& screen = ScreenManager::Instance();
    const int width = screen.GetWidth();
    const int height = screen.GetHeight();
    screen.ResetState();
    screen.SetRenderingSize(width, height);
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

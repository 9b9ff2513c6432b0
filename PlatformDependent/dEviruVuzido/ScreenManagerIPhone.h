#pragma once
#include "Runtime/Math/Rect.h"

struct GfxDisplayRect;
class LowerResBlitTexture;

// Bits of the screen manager's blocking mask: input and cursor handling stay blocked while any is set.
enum ScreenBlockingBits
{
    kScreenBlockedByPause = 1,
    kScreenBlockedByFocusLoss = 4
};

enum CursorLockMode
{
    kCursorLockNone = 0,
    kCursorLockLocked = 1,
    kCursorLockConfined = 2
};

// The screen as the engine sees it: the screen size, orientation and safe area the shell last
// reported, the rendering size the engine reports (the requested one when a resolution was asked
// for, oriented to the screen, else the screen's), resolution and orientation requests until they
// are applied, the blocking mask, the cursor lock and whether the mouse is inside the screen. The
// engine creates it at start-up and destroys it at cleanup (destruction restores the initial
// state); Instance answers the one object either way. Main thread only.
class ScreenManager
{
public:
    static ScreenManager& Instance();
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetRenderingSize(int width, int height);
    // -1 keeps the screen from dimming while the game runs; any other value lets it dim.
    void SetSleepTimeout(int timeout);
    // -1 while the screen never dims, 15 (seconds) while it may.
    int GetSleepTimeout() const;

    // The screen as the shell reports it on every layout: pixels and the orientation the view
    // has. The orientation is made to agree with the aspect (a wide screen is landscape) and the
    // requested size is oriented with it; the rendering size becomes the requested one when set,
    // else the screen's. Orientation 0 (none known yet) only records the size. Answers the
    // orientation recorded.
    int SetScreenSize(int width, int height, int orientation);
    int GetScreenWidth() const { return m_ScreenWidth; }
    int GetScreenHeight() const { return m_ScreenHeight; }
    void SetSafeArea(const Rectf& area) { m_SafeArea = area; }
    const Rectf& GetSafeArea() const { return m_SafeArea; }
    // The screen's dots per inch, as the shell measured them.
    float GetDPI() const;

    // A resolution request: the four values kept until ApplyRequestedResolution (-1: not asked
    // for); width and height also become the rendering size the shell builds its surface with,
    // oriented to the screen (0 or less: none).
    void RequestResolution(int width, int height, int fullscreenMode, int refreshRate);
    // The request again, each value not asked for replaced by the current one.
    void RerequestResolution();
    // Hands a pending request to SetResolutionImmediate and forgets it; false (calling nothing)
    // when nothing was requested.
    bool ApplyRequestedResolution();
    // The shell rebuilds its surface after the next present; nothing to do here but agree.
    bool SetResolutionImmediate(int, int, int, int) { ++m_ResolutionsApplied; return true; }
    int GetResolutionsApplied() const { return m_ResolutionsApplied; }
    // The rendering size the shell should build (0 x 0: none requested).
    int GetRequestedWidth() const { return m_RequestedIOSWidth; }
    int GetRequestedHeight() const { return m_RequestedIOSHeight; }
    struct Resolution
    {
        int width;
        int height;
        int refreshRate;
    };
    Resolution GetCurrentResolution() const { return Resolution{m_Width, m_Height, 60}; }
    // -1: nothing here changes it.
    int GetFullscreenMode() const { return -1; }
    // The shell owns the orientation: calling this is a programming error, said on the console.
    void SetScreenOrientation(int orientation);
    // The texture the present copies a smaller target through, made on first use.
    LowerResBlitTexture* GetBlitTexture();

    // The rectangle of a display in pixels; every display shows the whole rendering surface.
    void GetDisplayRect(int displayIndex, GfxDisplayRect& rect) const;

    void SetBlockingBits(int bits) { m_BlockingMask |= bits; }
    void ClearBlockingBits(int bits) { m_BlockingMask &= ~bits; }
    int GetBlockingMask() const { return m_BlockingMask; }
    void SetAllowInput(bool allow) { m_AllowInput = allow; }
    bool IsInputAllowed() const { return m_AllowInput; }
    void SetCursorLockMode(CursorLockMode mode);
    CursorLockMode GetCursorLockMode() const { return m_CursorLock; }
    // The cursor is locked only while nothing blocks it.
    bool IsCursorLocked() const { return m_CursorLock != kCursorLockNone && m_BlockingMask == 0; }
    void ApplyCursorLock() { m_CursorLockApplied = IsCursorLocked(); }
    bool IsCursorLockApplied() const { return m_CursorLockApplied; }

    // Sets (resume false) or clears the bits of the blocking mask and applies the cursor lock again.
    void SetCursorLockSuspended(int bits, bool resume);

    void SetMouseInsideWindow(bool inside) { m_MouseInsideWindow = inside; }

    // Orientations 1 portrait, 2 portrait upside down, 3 and 4 landscape, 5 auto-rotation in
    // requests. Orientation o is enabled for auto-rotation when bit (o - 1) of the mask is set.
    // The shell is asked to refresh its auto-rotation afterwards.
    void SetOrientationEnabled(unsigned mask, bool enabled);
    bool IsOrientationEnabled(int orientation) const;
    unsigned GetEnabledOrientations() const { return m_EnabledOrientations; }
    // Holds the request until the shell applies it; 5 asks for auto-rotation. The requested size
    // is oriented with it.
    void RequestOrientation(int orientation);
    bool HasOrientationRequest() const { return m_OrientationRequested; }
    bool IsAutorotationRequested() const { return m_AutorotationRequested; }
    int GetRequestedOrientation() const { return m_OrientationRequested ? m_PendingOrientation : m_Orientation; }
    void ClearOrientationRequest();
    int GetScreenOrientation() const { return m_Orientation; }
    void SetCurrentOrientation(int orientation) { m_Orientation = orientation; }
    // From the player settings' four auto-rotation permissions (portrait, upside down, landscape
    // right, landscape left).
    void InitOrientationsFromSettings(bool portrait, bool portraitUpsideDown, bool landscapeRight, bool landscapeLeft);
    // The default-orientation setting 0, 1, 2, 3 requests orientation 1, 2, 4, 3; others nothing.
    void ApplyDefaultOrientation(int setting);
    bool IsMouseInsideWindow() const { return m_MouseInsideWindow; }

    // Per frame: applies a pending resolution request.
    void UpdateResolution();
    // After the frame's displays were rendered.
    void EndFrame() { ++m_FramesEnded; }
    int GetFramesEnded() const { return m_FramesEnded; }

    void ResetState();

private:
    friend void DestroyScreenManager();
    // Swaps the requested size to the orientation's aspect.
    void OrientRequestedSize(int orientation);

    int m_Width = 0;
    int m_Height = 0;
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
    Rectf m_SafeArea;
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullscreenMode = -1;
    int m_RequestedRefreshRate = -1;
    int m_RequestedIOSWidth = 0;
    int m_RequestedIOSHeight = 0;
    int m_ResolutionsApplied = 0;
    int m_BlockingMask = 0;
    bool m_AllowInput = true;
    CursorLockMode m_CursorLock = kCursorLockNone;
    bool m_CursorLockApplied = false;
    bool m_MouseInsideWindow = false;
    int m_FramesEnded = 0;
    unsigned m_EnabledOrientations = 0;
    int m_Orientation = 1;
    int m_PendingOrientation = 0;
    bool m_OrientationRequested = false;
    bool m_AutorotationRequested = false;
};

// Engine start-up creates the screen manager and cleanup destroys it; null outside that time.
void CreateScreenManager();
void DestroyScreenManager();
ScreenManager* GetScreenManagerPtr();

// The shell's reports (main thread): the screen and its orientation (the orientation recorded is
// returned), the safe area in pixels, the size of the rebuilt main rendering surface (the cameras'
// aspects follow it).
int ZelkoSetScreenSize(int width, int height, int orientation);
void ZelkoSetSafeArea(float x, float y, float width, float height);
void ZelkoSetRenderingSize(int width, int height);

#pragma once

struct GfxDisplayRect;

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

// The screen as the engine sees it: the rendering size in pixels that the shell last reported,
// the blocking mask, the cursor lock and whether the mouse is inside the screen. The engine creates
// it at start-up and destroys it at cleanup (destruction restores the initial state); Instance
// answers the one object either way. Main thread only.
class ScreenManager
{
public:
    static ScreenManager& Instance();
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetRenderingSize(int width, int height);
    // -1 keeps the screen from dimming while the game runs; any other value lets it dim.
    void SetSleepTimeout(int timeout);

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
    void SetOrientationEnabled(unsigned mask, bool enabled);
    bool IsOrientationEnabled(int orientation) const;
    unsigned GetEnabledOrientations() const { return m_EnabledOrientations; }
    // Holds the request until the shell applies it; 5 asks for auto-rotation.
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

    // Per frame; the size is the shell's report, so there is nothing to pick up here.
    void UpdateResolution();
    // After the frame's displays were rendered.
    void EndFrame() { ++m_FramesEnded; }
    int GetFramesEnded() const { return m_FramesEnded; }

    void ResetState();

private:
    int m_Width = 0;
    int m_Height = 0;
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

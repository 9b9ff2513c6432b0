#pragma once
#include <map>
#include "Platform/Shell/ShellTextInput.h"
#include "Platform/Shell/ShellTouches.h"

// The player's window when it runs windowed ("-window"): an SDL window with an OpenGL ES context
// of the selected major version (none for API 0), presented with vsync. Its events become the
// application's life-cycle requests: focus lost and gained resign and activate, minimising and
// restoring enter the background and come back, low memory warns, closing asks to quit. Main
// thread only; one window per process.
class ShellWindow
{
public:
    enum Request
    {
        kResign = 1,
        kActivate = 2,
        kEnterBackground = 4,
        kEnterForeground = 8,
        kLowMemory = 16,
        kQuit = 32,
        // The window's size changed: its view is laid out again.
        kResized = 64
    };

    ~ShellWindow();

    // False, with the reason logged, when the video system or the window cannot be made.
    bool Create(int width, int height, int glesMajorVersion);
    void Destroy();
    bool IsCreated() const { return m_Window != nullptr; }
    bool HasGLESContext() const { return m_Context != nullptr; }
    // The depth and stencil bits the driver gave the window's framebuffer (0 without a context).
    int GetDepthBits() const { return m_DepthBits; }
    int GetStencilBits() const { return m_StencilBits; }
    // Makes the window's context current on the calling thread with the window's surface, and
    // no context current on it. Both go through SDL, which remembers per thread what it made
    // current and skips a make-current it believes done: a context released behind its back
    // would not be made current again on that thread, so the render worker and the main thread
    // can hand the context to each other only through these two.
    bool MakeCurrent();
    void ReleaseCurrent();

    // The display mode's refresh rate, 60 when the display does not say.
    int GetRefreshRate() const;
    // The display's DPI, or fallback when the display does not say.
    float GetDPI(float fallback) const;
    // Shows the frame drawn into the window's context.
    void Present();
    // The window's size in its own units, and its drawable's in pixels (0 x 0 without a window).
    // A new size arrives as kResized once the window took it, whether set here, by the user
    // resizing the window (it is resizable) or by full screen (then with the next call's events:
    // SDL queues them behind the ones being handled).
    void SetSize(int width, int height);
    // Desktop full screen (the display's own mode, no mode change): F11 and Alt+Enter toggle it;
    // leaving gives the window its size from before. False, with the reason logged, when the
    // window cannot change it.
    bool SetFullScreen(bool fullScreen);
    bool IsFullScreen() const;
    void GetSize(int& width, int& height) const;
    void GetDrawableSize(int& width, int& height) const;
    // Draws the PNG file scaled over the whole window and shows it; false, with the reason
    // logged, when the file does not decode or the window cannot draw it.
    bool ShowImage(const char* pngPath);
    // The requests of the events that arrived since the last call, in a bit set. The input events
    // among them become the shell's input: the left mouse button is one touch and every SDL
    // finger one more (window points = pixels / scale), game controllers connect and report their
    // elements, START is their pause, the arrow keys are held for the accelerometer, and F11 and
    // Alt+Enter toggle full screen. The window system's display events connect and disconnect
    // the shell's screens (ShellScreens); the window's own display is the main screen's. The
    // window events and pointer input of other displays' windows (ShellDisplayWindow) are left out.
    int PollRequests();
    typedef void (*TouchBatchHandler)(int phase, const ShellTouchSet& changed, const ShellTouchSet& all);
    void SetInputHandler(TouchBatchHandler handler, float scale);
    // The frame's motion samples. The accelerometer: a controller's accelerometer, else the
    // arrow keys and W/A/S/D held, with the left stick of the first controller that leans it out
    // of its dead zone (ShellStickOutsideDeadZone),
    // as the tilt of a device held in the interface orientation toward that direction of the
    // screen (ShellTiltTowards), as the key events that arrived through PollRequests left
    // them. The space bar and a controller's south button shake it. The events, not SDL's keyboard state, decide, so that events put into SDL's queue by
    // a test or an input tool tilt like typed ones (SDL releases held keys with events of their
    // own when the window loses the keyboard). The gyroscope: connected while a controller has
    // one (or has sent its readings), its rate the last reading of the first such controller.
    void UpdateMotionSensors();
    // The interface orientation the keys and sticks lean the device in (0, none known, as upright).
    void SetInterfaceOrientation(int orientation) { m_Orientation = orientation; }
    // Closes the SDL controllers (they disconnect) and lets go of the window's touches.
    void CloseControllers();
    // Typed text and the text keys reach the handler while text input is on; it is off until the
    // engine's text input takes focus. Turning it on or off without a window does nothing.
    void SetTextHandler(ShellTextHandler handler) { m_TextHandler = handler; }
    // Every key going down (not its repeats) and up reaches the handler, text input on or off.
    void SetKeyHandler(ShellKeyHandler handler) { m_KeyHandler = handler; }
    static void SetTextInputActive(bool active);

private:
    void HandleInputEvent(const void* event);
    void TouchEvent(long long identity, int phase, float x, float y);
    void SetArrowHeld(int scancode, bool held);
    void KeyEvent(const void* event);

    void* m_Window = nullptr;
    void* m_Context = nullptr;
    // The thread that made the window (SDL's id of it): another thread that releases the context
    // also gives back what SDL keeps for it.
    unsigned long m_CreatingThread = 0;
    int m_DepthBits = 0;
    int m_StencilBits = 0;
    TouchBatchHandler m_TouchHandler = nullptr;
    ShellTextHandler m_TextHandler = nullptr;
    ShellKeyHandler m_KeyHandler = nullptr;
    float m_Scale = 1.0f;
    bool m_MouseDown = false;
    bool m_ControllersOpen = false;
    enum Arrow
    {
        kArrowLeft,
        kArrowRight,
        kArrowUp,
        kArrowDown
    };
    // A bit per Arrow held down.
    unsigned m_ArrowsHeld = 0;
    int m_Orientation = 0;
    // The window's size before it went full screen, given back when it leaves.
    int m_WindowedWidth = 0;
    int m_WindowedHeight = 0;
    // A shake from a key or a button: long and strong enough to free a stuck ball.
    static constexpr int kShakeFrames = 10;
    static constexpr double kShakeAmplitude = 0.6;
    // Open SDL controllers by instance id, with the last accelerometer and gyroscope readings of
    // each.
    struct OpenController
    {
        void* handle;
        bool hasAccelerometer;
        float acceleration[3];
        bool hasReading;
        bool hasGyroscope;
        float rotationRate[3];
        bool hasRotationReading;
    };
    std::map<int, OpenController> m_Controllers;
};

#pragma once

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
        kQuit = 32
    };

    ~ShellWindow();

    // False, with the reason logged, when the video system or the window cannot be made.
    bool Create(int width, int height, int glesMajorVersion);
    void Destroy();
    bool IsCreated() const { return m_Window != nullptr; }
    bool HasGLESContext() const { return m_Context != nullptr; }

    // The display mode's refresh rate, 60 when the display does not say.
    int GetRefreshRate() const;
    // The display's DPI, or fallback when the display does not say.
    float GetDPI(float fallback) const;
    // Shows the frame drawn into the window's context.
    void Present();
    // The requests of the events that arrived since the last call, in a bit set.
    int PollRequests();

private:
    void* m_Window = nullptr;
    void* m_Context = nullptr;
};

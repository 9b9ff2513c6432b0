#pragma once
#include <cstdint>
#include <memory>

// A borderless window of the window system standing for one more display while the player runs
// windowed: it covers the display's bounds (a display the window system does not know gets a
// window of the asked size where the system places it) and has an OpenGL ES context of its own,
// of the main window's kind (the video system's context settings, which the main window set), in
// the share group of the context current when it was made, which is the main window's:
// textures, buffers, renderbuffers and programs are common, framebuffers and vertex arrays each
// context's own. What its context draws into framebuffer 0 shows in the window at Swap. It needs
// the video system the main window started, and goes before it. Main thread only.
class ShellDisplayWindow
{
public:
    // Null, with the reason logged, when no context is current to share with, or the window or
    // its context cannot be made. The calling thread's current context is this window's
    // afterwards (the caller makes its own current again).
    static std::unique_ptr<ShellDisplayWindow> Create(int systemDisplay, int width, int height);
    ~ShellDisplayWindow();
    ShellDisplayWindow(const ShellDisplayWindow&) = delete;
    ShellDisplayWindow& operator=(const ShellDisplayWindow&) = delete;

    // Makes the window's context current with the window's surface; false, logged, on failure.
    bool MakeCurrent();
    // Shows what the window's context drew; its context must be current.
    void Swap();
    // The context as a 64-bit handle (the same number the current-context query answers).
    uint64_t GetContextHandle() const;
    // The window system's identity for the window's events.
    uint32_t GetWindowID() const;
    // The window's drawable in pixels.
    void GetDrawableSize(int& width, int& height) const;
    // Whether the window has no frame and decorations (as made), for the shell's checks.
    bool IsBorderless() const;

    // Whether the window system's window of that identity is one of these (its events are not
    // the main window's).
    static bool IsDisplayWindow(uint32_t windowID);

private:
    ShellDisplayWindow(void* window, void* context) : m_Window(window), m_Context(context) {}

    void* m_Window;
    void* m_Context;
};

#pragma once
#include <cstdint>

// An OpenGL ES context of the program's one EGL display: Mesa's surfaceless platform, initialised
// on first use and never terminated (terminating it unloads the driver while its allocations are
// still counted). Contexts are configless, of one major version, optionally sharing objects with
// another context, and are made current without a surface (the caller renders into framebuffer
// objects). A context is current on at most one thread at a time; it must not be current on
// another thread when it is destroyed. The static queries are safe from any thread.
class ShellGLContext
{
public:
    // Null, with the reason logged, when the display or the context cannot be made.
    static ShellGLContext* Create(int majorVersion, const ShellGLContext* shareWith = nullptr);
    ~ShellGLContext();
    ShellGLContext(const ShellGLContext&) = delete;
    ShellGLContext& operator=(const ShellGLContext&) = delete;

    // Makes the context current on the calling thread; false, with the reason logged, on failure.
    bool MakeCurrent();
    // Makes no context current on the calling thread.
    static void ReleaseCurrent();

    int GetMajorVersion() const { return m_MajorVersion; }
    uint64_t GetHandle() const;
    // The EGL context current on the calling thread (also one a window library made), 0 for none.
    static uint64_t GetCurrentContextHandle();

    // The display, made on first use (null when EGL offers none), and how often it was initialised.
    static void* GetDisplay();
    static int GetDisplayInitializationCount();
    // How many contexts exist (made and not yet destroyed), on every thread.
    static int GetLiveContextCount();

private:
    ShellGLContext(void* context, int majorVersion) : m_Context(context), m_MajorVersion(majorVersion) {}

    void* m_Context;
    int m_MajorVersion;
};

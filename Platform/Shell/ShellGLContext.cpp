/*
 * Makes and destroys OpenGL ES contexts that draw without a window surface, on one shared EGL
 * display. Create and the destructor get that display from Display(), which sets it up under a
 * mutex on the first call and returns the stored result from then on. MakeCurrent and
 * ReleaseCurrent bind and unbind on the calling thread. The live count rises once EGL has made a
 * context and falls when its object is destroyed.
 */
#include "Platform/Shell/ShellGLContext.h"
#include <atomic>
#include <cstring>
#include <mutex>
// Keeps the EGL headers from pulling in Xlib, so it has to stand before egl.h is included.
#define EGL_NO_X11 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The display lives as long as the process: a mutex-guarded one-time initialisation. Nothing
// resets it, since it is never terminated.
std::mutex s_DisplayMutex;
EGLDisplay s_Display = EGL_NO_DISPLAY;
bool s_DisplayTried = false;
int s_DisplayInitializations = 0;
std::atomic<int> s_LiveContexts{0};

EGLDisplay Display()
{
    std::lock_guard<std::mutex> lock(s_DisplayMutex);
    // A failed first try is remembered too: s_Display is then still EGL_NO_DISPLAY, and later
    // calls return it without trying or logging again.
    if (s_DisplayTried)
        return s_Display;
    s_DisplayTried = true;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    ZELKO_FAIL_IF(clientExtensions == nullptr || strstr(clientExtensions, "EGL_MESA_platform_surfaceless") == nullptr ||
                  getPlatformDisplay == nullptr, EGL_NO_DISPLAY, "EGL: the surfaceless platform is not available");
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    ZELKO_FAIL_IF(display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor), EGL_NO_DISPLAY,
                  "EGL: the surfaceless display does not initialise (error 0x%x)", eglGetError());
    // Counted as soon as eglInitialize succeeds, so the count can be 1 although the extension
    // check below turns the display down.
    ++s_DisplayInitializations;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    ZELKO_FAIL_IF(extensions == nullptr || strstr(extensions, "EGL_KHR_no_config_context") == nullptr ||
                  strstr(extensions, "EGL_KHR_surfaceless_context") == nullptr, EGL_NO_DISPLAY,
                  "EGL: the display makes no configless, surfaceless contexts");
    s_Display = display;
    return s_Display;
}
}

ShellGLContext* ShellGLContext::Create(int majorVersion, const ShellGLContext* shareWith)
{
    ZELKO_FAIL_IF(majorVersion < 2 || majorVersion > 3, nullptr, "EGL: no OpenGL ES %d context is made", majorVersion);
    EGLDisplay display = Display();
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    // The bound API is state of the calling thread, and eglCreateContext makes a context for
    // whichever API is bound.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, majorVersion, EGL_NONE};
    EGLContext share = shareWith != nullptr ? static_cast<EGLContext>(shareWith->m_Context) : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, share, attributes);
    ZELKO_FAIL_IF(context == EGL_NO_CONTEXT, nullptr, "EGL: no OpenGL ES %d context (error 0x%x)", majorVersion, eglGetError());
    // Relaxed order is enough, as the counter guards no other data.
    s_LiveContexts.fetch_add(1, std::memory_order_relaxed);
    return ZELKO_NEW(ShellGLContext, kMemGfxDevice)(context, majorVersion);
}

ShellGLContext::~ShellGLContext()
{
    EGLDisplay display = Display();
    // EGL puts off destroying a context that is still current, so it is released first. This sees
    // the calling thread's context alone.
    if (eglGetCurrentContext() == static_cast<EGLContext>(m_Context))
        ReleaseCurrent();
    eglDestroyContext(display, static_cast<EGLContext>(m_Context));
    s_LiveContexts.fetch_sub(1, std::memory_order_relaxed);
}

bool ShellGLContext::MakeCurrent()
{
    eglBindAPI(EGL_OPENGL_ES_API);
    ZELKO_FAIL_IF(!eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(m_Context)), false,
                  "EGL: the context cannot be made current (error 0x%x)", eglGetError());
    return true;
}

void ShellGLContext::ReleaseCurrent()
{
    // Asks EGL for the display in use instead of calling Display(), so this also releases a
    // context made on another display and never triggers the initialisation.
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

uint64_t ShellGLContext::GetHandle() const
{
    return uint64_t(reinterpret_cast<uintptr_t>(m_Context));
}

uint64_t ShellGLContext::GetCurrentContextHandle()
{
    return uint64_t(reinterpret_cast<uintptr_t>(eglGetCurrentContext()));
}

void* ShellGLContext::GetDisplay()
{
    return Display();
}

int ShellGLContext::GetDisplayInitializationCount()
{
    // Reads the count without initialising anything: 0 before the first use of the display.
    std::lock_guard<std::mutex> lock(s_DisplayMutex);
    return s_DisplayInitializations;
}

int ShellGLContext::GetLiveContextCount()
{
    return s_LiveContexts.load(std::memory_order_relaxed);
}

#include "Platform/Shell/ShellDisplayWindow.h"
#include <SDL2/SDL.h>
#include <algorithm>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The identities of the windows that exist, for telling their events from the main window's: a
// fixed table (the engine knows at most eight displays) that owns no memory, so nothing of it is
// left to free when the process ends. Main thread only, like the windows.
constexpr int kMostDisplayWindows = 8;
uint32_t s_WindowIDs[kMostDisplayWindows];
int s_WindowCount = 0;

bool ListedWindow(uint32_t id)
{
    return std::find(s_WindowIDs, s_WindowIDs + s_WindowCount, id) != s_WindowIDs + s_WindowCount;
}
}

std::unique_ptr<ShellDisplayWindow> ShellDisplayWindow::Create(int systemDisplay, int width, int height)
{
    ZELKO_FAIL_IF(SDL_WasInit(SDL_INIT_VIDEO) == 0, nullptr, "A display's window cannot be made: the window system is not started");
    SDL_Window* current = SDL_GL_GetCurrentWindow();
    SDL_GLContext shared = SDL_GL_GetCurrentContext();
    ZELKO_FAIL_IF(current == nullptr || shared == nullptr, nullptr,
                  "A display's window cannot be made: no context is current to share the engine's objects with");
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    SDL_Rect bounds;
    if (systemDisplay >= 0 && SDL_GetDisplayBounds(systemDisplay, &bounds) == 0 && bounds.w > 0 && bounds.h > 0)
    {
        x = bounds.x;
        y = bounds.y;
        width = bounds.w;
        height = bounds.h;
    }
    ZELKO_FAIL_IF(width <= 0 || height <= 0, nullptr, "A display's window cannot be made: its size is %d x %d", width, height);
    ZELKO_FAIL_IF(s_WindowCount == kMostDisplayWindows, nullptr, "A display's window cannot be made: %d exist", kMostDisplayWindows);
    SDL_Window* window = SDL_CreateWindow("Zelko display", x, y, width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    ZELKO_FAIL_IF(window == nullptr, nullptr, "A display's window cannot be made: %s", SDL_GetError());
    // Making the window may leave another context current on some drivers: the share group is
    // the one that was current before it.
    SDL_GL_MakeCurrent(current, shared);
    // The context settings stay the main window's (profile, version, depth and stencil); only the
    // sharing is this window's own, and is put back for whatever SDL makes next.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (context == nullptr)
    {
        ErrorString(Format("A display's window has no OpenGL ES context sharing the engine's objects: %s", SDL_GetError()).c_str());
        SDL_DestroyWindow(window);
        SDL_GL_MakeCurrent(current, shared);
        return nullptr;
    }
    s_WindowIDs[s_WindowCount++] = SDL_GetWindowID(window);
    std::unique_ptr<ShellDisplayWindow> made(new ShellDisplayWindow(window, context));
    made->MakeCurrent();
    return made;
}

ShellDisplayWindow::~ShellDisplayWindow()
{
    SDL_Window* window = static_cast<SDL_Window*>(m_Window);
    s_WindowCount = int(std::remove(s_WindowIDs, s_WindowIDs + s_WindowCount, SDL_GetWindowID(window)) - s_WindowIDs);
    // The context must not stay current once it is gone: another window's or none is.
    if (SDL_GL_GetCurrentContext() == m_Context)
        SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
    SDL_DestroyWindow(window);
}

bool ShellDisplayWindow::MakeCurrent()
{
    ZELKO_FAIL_IF(SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_Window), static_cast<SDL_GLContext>(m_Context)) != 0, false,
                  "A display window's context cannot be made current: %s", SDL_GetError());
    return true;
}

void ShellDisplayWindow::Swap()
{
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_Window));
}

uint64_t ShellDisplayWindow::GetContextHandle() const
{
    return uint64_t(reinterpret_cast<uintptr_t>(m_Context));
}

uint32_t ShellDisplayWindow::GetWindowID() const
{
    return SDL_GetWindowID(static_cast<SDL_Window*>(m_Window));
}

void ShellDisplayWindow::GetDrawableSize(int& width, int& height) const
{
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_Window), &width, &height);
}

bool ShellDisplayWindow::IsBorderless() const
{
    return (SDL_GetWindowFlags(static_cast<SDL_Window*>(m_Window)) & SDL_WINDOW_BORDERLESS) != 0;
}

bool ShellDisplayWindow::IsDisplayWindow(uint32_t windowID)
{
    return ListedWindow(windowID);
}

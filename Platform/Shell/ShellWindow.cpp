#include "Platform/Shell/ShellWindow.h"
#include <SDL2/SDL.h>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

ShellWindow::~ShellWindow()
{
    Destroy();
}

bool ShellWindow::Create(int width, int height, int glesMajorVersion)
{
    if (m_Window != nullptr)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        ErrorString(Format("The window cannot be made: %s", SDL_GetError()).c_str());
        return false;
    }
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (glesMajorVersion > 0)
    {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, glesMajorVersion);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        flags |= SDL_WINDOW_OPENGL;
    }
    SDL_Window* window = SDL_CreateWindow("Zelko", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (window == nullptr)
    {
        ErrorString(Format("The window cannot be made: %s", SDL_GetError()).c_str());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    m_Window = window;
    if (glesMajorVersion > 0)
    {
        m_Context = SDL_GL_CreateContext(window);
        if (m_Context == nullptr)
            ErrorString(Format("The window has no OpenGL ES %d context: %s", glesMajorVersion, SDL_GetError()).c_str());
        else
            SDL_GL_SetSwapInterval(1);
    }
    return true;
}

void ShellWindow::Destroy()
{
    if (m_Window == nullptr)
        return;
    if (m_Context != nullptr)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
    SDL_DestroyWindow(static_cast<SDL_Window*>(m_Window));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_Context = nullptr;
    m_Window = nullptr;
}

int ShellWindow::GetRefreshRate() const
{
    SDL_DisplayMode mode;
    const int display = m_Window != nullptr ? SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(m_Window)) : 0;
    if (SDL_GetCurrentDisplayMode(display >= 0 ? display : 0, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

float ShellWindow::GetDPI(float fallback) const
{
    float diagonal = 0.0f;
    const int display = m_Window != nullptr ? SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(m_Window)) : 0;
    if (SDL_GetDisplayDPI(display >= 0 ? display : 0, &diagonal, nullptr, nullptr) == 0 && diagonal > 0.0f)
        return diagonal;
    return fallback;
}

void ShellWindow::Present()
{
    if (m_Context != nullptr)
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_Window));
}

int ShellWindow::PollRequests()
{
    int requests = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        if (event.type == SDL_QUIT)
            requests |= kQuit;
        else if (event.type == SDL_APP_LOWMEMORY)
            requests |= kLowMemory;
        else if (event.type == SDL_WINDOWEVENT)
        {
            switch (event.window.event)
            {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    requests |= kResign;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    requests |= kActivate;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    requests |= kEnterBackground;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    requests |= kEnterForeground;
                    break;
                default:
                    break;
            }
        }
    }
    return requests;
}

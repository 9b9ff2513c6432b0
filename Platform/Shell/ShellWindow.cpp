/*
 * Opens an SDL window, with an OpenGL ES context when one is asked for, and turns SDL's events
 * into touches, keys, controller input, motion samples and request bits. PollRequests drains the
 * event queue: application changes come back as bits for the caller, while input goes straight
 * through HandleInputEvent. The open controllers and the held arrows gather there, and
 * UpdateMotionSensors later reads them to give the motion source its values. Create has to succeed
 * before the window can be shown, sized or drawn to, and Destroy, which the destructor also runs,
 * gives everything back.
 */
#include "Platform/Shell/ShellWindow.h"
#include <SDL2/SDL.h>
#include <png.h>
#include <vector>
#include <cmath>
#include <cstring>
#include <string>
#include "Platform/Shell/ShellDisplayWindow.h"
#include "Platform/Shell/ShellGameControllers.h"
#include "Platform/Shell/ShellMotion.h"
#include "Platform/Shell/ShellScreens.h"
#include "Platform/Shell/ShellTilt.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The video drivers of display servers this SDL has, in its own order of preference, separated
// by commas ("none" when it has none, which no driver is called).
std::string DisplayServerDrivers()
{
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
    {
        const char* name = SDL_GetVideoDriver(i);
        // Only drivers that put a window on a real display server pass; the order SDL lists them
        // in is kept, as SDL tries the hint's names from left to right.
        if (name == nullptr || (std::strcmp(name, "x11") != 0 && std::strcmp(name, "wayland") != 0))
            continue;
        if (!drivers.empty())
            drivers += ',';
        drivers += name;
    }
    // An empty hint would name no driver and leave the choice to SDL again, so a name that matches
    // nothing is used to make the initialisation fail instead.
    return drivers.empty() ? "none" : drivers;
}
}

ShellWindow::~ShellWindow()
{
    Destroy();
}

// True means that a window exists, not that it has a context: a context that cannot be made is
// logged, and MakeCurrent then returns false. With glesMajorVersion 0 or less no OpenGL is set up
// and ShowImage draws through the window's surface. A call while a window exists changes nothing,
// whatever its arguments.
bool ShellWindow::Create(int width, int height, int glesMajorVersion)
{
    if (m_Window != nullptr)
        return true;
    // An EGL context on every video driver: the engine's contexts and entry points are EGL's.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Unless a video driver was asked for, only a display server's: SDL would otherwise fall
    // back to a driver that shows nothing, and a windowed run would play where no one sees it.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as not asked for.
    if (asked == nullptr || *asked == '\0')
        SDL_SetHint(SDL_HINT_VIDEODRIVER, DisplayServerDrivers().c_str());
    ZELKO_FAIL_IF(SDL_InitSubSystem(SDL_INIT_VIDEO) != 0, false, "The window cannot be made: %s", SDL_GetError());
    // Resizable: a new size reaches the engine as the screen's (kResized).
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    if (glesMajorVersion > 0)
    {
        // SDL picks the window's pixel format from these attributes, so they have to be set before
        // SDL_CreateWindow, not just before the context is made.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, glesMajorVersion);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        // The depth and stencil of the device's own surfaces. The device draws into a target of
        // its own and copies it onto the window, so a driver that gives less (the line below says
        // what it gave) changes nothing of what the window shows.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        flags |= SDL_WINDOW_OPENGL;
    }
    SDL_Window* window = SDL_CreateWindow("Zelko", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (window == nullptr)
    {
        ErrorString(Format("The window cannot be made: %s", SDL_GetError()).c_str());
        // Balances the SDL_InitSubSystem above here, because Destroy returns before its own
        // SDL_QuitSubSystem while m_Window is null.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    m_Window = window;
    // ReleaseCurrent compares against this thread to decide whether SDL's per-thread storage has
    // to be freed.
    m_CreatingThread = SDL_ThreadID();
    // The window's display is the main screen's: connecting it again adds no screen.
    ShellScreens::Main().systemDisplay = SDL_GetWindowDisplayIndex(window);
    // Text events only while the engine's text input has focus.
    SDL_StopTextInput();
    if (glesMajorVersion > 0)
    {
        // SDL leaves a new context current on the calling thread, and the swap interval and the
        // attribute queries below work on the current context.
        m_Context = SDL_GL_CreateContext(window);
        if (m_Context == nullptr)
            ErrorString(Format("The window has no OpenGL ES %d context: %s", glesMajorVersion, SDL_GetError()).c_str());
        else
        {
            // One swap per display refresh: Present may block until the next one.
            SDL_GL_SetSwapInterval(1);
            // Asks what the framebuffer really has rather than trusting the 24 and 8 requested; a
            // query that fails counts as 0 bits.
            if (SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &m_DepthBits) != 0)
                m_DepthBits = 0;
            if (SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &m_StencilBits) != 0)
                m_StencilBits = 0;
            LogString(Format("The window's framebuffer has %d depth bits and %d stencil bits", m_DepthBits, m_StencilBits).c_str());
        }
    }
    return true;
}

// May be called twice or without a window, as each part is given back only if it was taken. The
// controllers come before the window check because SetInputHandler can have opened their subsystem
// without a window.
void ShellWindow::Destroy()
{
    CloseControllers();
    // Follows CloseControllers, so that the handles are closed while their subsystem still runs.
    if (m_ControllersOpen)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
    m_ControllersOpen = false;
    if (m_Window == nullptr)
        return;
    // The context goes before the window it was made for, and both before the video subsystem.
    if (m_Context != nullptr)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
    SDL_DestroyWindow(static_cast<SDL_Window*>(m_Window));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The main screen is virtual again, so FindSystemDisplay no longer takes it for the display
    // the window was on.
    ShellScreens::Main().systemDisplay = -1;
    m_Context = nullptr;
    m_Window = nullptr;
}

// Asks the display the window is on, or display 0 without a window or when SDL gives a negative
// index. SDL reports an unknown rate as 0, which, like a failed query, becomes 60, so the result
// is above 0 and a caller can divide by it.
int ShellWindow::GetRefreshRate() const
{
    SDL_DisplayMode mode;
    const int display = m_Window != nullptr ? SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(m_Window)) : 0;
    if (SDL_GetCurrentDisplayMode(display >= 0 ? display : 0, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

// Picks the display as GetRefreshRate does and uses the diagonal DPI alone, which is why the
// horizontal and vertical ones are passed as null. A failed query or a DPI of 0 gives the caller's
// fallback.
float ShellWindow::GetDPI(float fallback) const
{
    float diagonal = 0.0f;
    const int display = m_Window != nullptr ? SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(m_Window)) : 0;
    if (SDL_GetDisplayDPI(display >= 0 ? display : 0, &diagonal, nullptr, nullptr) == 0 && diagonal > 0.0f)
        return diagonal;
    return fallback;
}

// Binds the context to the calling thread. A window made without OpenGL returns false with no
// message, while a refusal by SDL is reported.
bool ShellWindow::MakeCurrent()
{
    if (m_Context == nullptr)
        return false;
    ZELKO_FAIL_IF(SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_Window), static_cast<SDL_GLContext>(m_Context)) != 0, false,
                  "The window's context cannot be made current: %s", SDL_GetError());
    return true;
}

// Detaches the context from the calling thread only. It lives on until Destroy, so another thread
// can make it current next; a context can be current on one thread at a time.
void ShellWindow::ReleaseCurrent()
{
    if (m_Context == nullptr)
        return;
    if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_Window), nullptr) != 0)
        ErrorString(Format("The window's context cannot be released: %s", SDL_GetError()).c_str());
    // SDL keeps per-thread storage for what it made current there and frees it only for its own
    // threads: a thread of the engine's (the render worker) that gives the context back frees
    // it now, or each such thread would leave its block behind when it ends. A later make-current
    // on the same thread makes the storage again.
    else if (SDL_ThreadID() != m_CreatingThread)
        SDL_TLSCleanup();
}

// Does nothing for a window without a context, whose surface ShowImage updates by itself.
void ShellWindow::Present()
{
    if (m_Context != nullptr)
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_Window));
}

namespace
{
// The GL calls the one image needs, looked up through SDL so the shell links no GL library.
struct ImageGL
{
    // GL's object names and enums are unsigned int, its sizes and levels int, so these types match
    // the calls without a GL header. GenFn serves the two delete calls as well, since they too
    // take a count and an array of names.
    typedef void (*GenFn)(int, unsigned*);
    typedef void (*BindFn)(unsigned, unsigned);
    typedef void (*TexImageFn)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
    typedef void (*TexParameterFn)(unsigned, unsigned, int);
    typedef void (*FramebufferTextureFn)(unsigned, unsigned, unsigned, unsigned, int);
    typedef void (*BlitFn)(int, int, int, int, int, int, int, int, unsigned, unsigned);
    typedef void (*ViewportFn)(int, int, int, int);
    GenFn genTextures;
    BindFn bindTexture;
    TexImageFn texImage2D;
    TexParameterFn texParameteri;
    GenFn genFramebuffers;
    BindFn bindFramebuffer;
    FramebufferTextureFn framebufferTexture2D;
    BlitFn blitFramebuffer;
    GenFn deleteTextures;
    GenFn deleteFramebuffers;
    ViewportFn viewport;

    // Looks up all the entry points before judging them. A single null makes the result false, and
    // ShowImage then gives up before it calls through any of them.
    bool Load()
    {
        genTextures = reinterpret_cast<GenFn>(SDL_GL_GetProcAddress("glGenTextures"));
        bindTexture = reinterpret_cast<BindFn>(SDL_GL_GetProcAddress("glBindTexture"));
        texImage2D = reinterpret_cast<TexImageFn>(SDL_GL_GetProcAddress("glTexImage2D"));
        texParameteri = reinterpret_cast<TexParameterFn>(SDL_GL_GetProcAddress("glTexParameteri"));
        genFramebuffers = reinterpret_cast<GenFn>(SDL_GL_GetProcAddress("glGenFramebuffers"));
        bindFramebuffer = reinterpret_cast<BindFn>(SDL_GL_GetProcAddress("glBindFramebuffer"));
        framebufferTexture2D = reinterpret_cast<FramebufferTextureFn>(SDL_GL_GetProcAddress("glFramebufferTexture2D"));
        blitFramebuffer = reinterpret_cast<BlitFn>(SDL_GL_GetProcAddress("glBlitFramebuffer"));
        deleteTextures = reinterpret_cast<GenFn>(SDL_GL_GetProcAddress("glDeleteTextures"));
        deleteFramebuffers = reinterpret_cast<GenFn>(SDL_GL_GetProcAddress("glDeleteFramebuffers"));
        viewport = reinterpret_cast<ViewportFn>(SDL_GL_GetProcAddress("glViewport"));
        return genTextures && bindTexture && texImage2D && texParameteri && genFramebuffers && bindFramebuffer && framebufferTexture2D &&
               blitFramebuffer && deleteTextures && deleteFramebuffers && viewport;
    }
};

// A launch image is a bundle file, but still outside data: refuse what would need a huge buffer.
constexpr png_uint_32 kMaxImageSide = 16384;
}

// Decodes the PNG to RGBA and stretches it over the whole window without keeping its proportions:
// with a context by a framebuffer blit and a swap, otherwise through the window's surface. On the
// GL path the context must already be current on the calling thread, as nothing here makes it so.
// Without a window it returns false and logs nothing; the other failures are reported.
bool ShellWindow::ShowImage(const char* pngPath)
{
    if (m_Window == nullptr)
        return false;
    png_image image;
    // libpng's simplified API wants the structure zeroed and its version set before the first
    // call; png_image_free also looks at its fields after a failed read.
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    // Only the header is read here, so the sides are checked before any pixel memory is taken. The
    // largest image allowed needs 16384 x 16384 x 4 bytes = 1 GiB, which still fits libpng's
    // 32-bit size arithmetic.
    if (png_image_begin_read_from_file(&image, pngPath) == 0 || image.width == 0 || image.height == 0 ||
        image.width > kMaxImageSide || image.height > kMaxImageSide)
    {
        // A file that read well but failed the side checks has no libpng message, hence the text
        // for a bad size.
        ErrorString(Format("The launch image '%s' cannot be read: %s", pngPath, image.warning_or_error != 0 ? image.message : "bad size").c_str());
        png_image_free(&image);
        return false;
    }
    // Set before the size and stride macros, which take the bytes per pixel from it: a 100 x 50
    // image has rows of 400 bytes and needs 20000 in all. Grey and palette images are converted to
    // the same four channels.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(size_t(PNG_IMAGE_SIZE(image)));
    // GL's rows run bottom-up: a negative stride stores the image flipped for it.
    const int stride = int(PNG_IMAGE_ROW_STRIDE(image));
    // The stride counts components, and in this format a component is one byte, so the same number
    // serves as the surface's pitch further down. Without a context the rows stay top-down, as SDL
    // surfaces expect.
    if (png_image_finish_read(&image, nullptr, pixels.data(), m_Context != nullptr ? -stride : stride, nullptr) == 0)
    {
        ErrorString(Format("The launch image '%s' cannot be read: %s", pngPath, image.message).c_str());
        png_image_free(&image);
        return false;
    }
    SDL_Window* window = static_cast<SDL_Window*>(m_Window);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (m_Context != nullptr)
    {
        ImageGL gl;
        ZELKO_FAIL_IF(!gl.Load(), false, "The launch image cannot be drawn: the window's GL calls are missing");
        // GL measures in pixels, so the drawable's size replaces the window size read above, which
        // is only for the surface path.
        SDL_GL_GetDrawableSize(window, &width, &height);
        // GL's own enum values, written out because no GL header is included.
        const unsigned kTexture2D = 0x0DE1, kRGBA = 0x1908, kUnsignedByte = 0x1401, kLinear = 0x2601, kMinFilter = 0x2801,
                       kReadFramebuffer = 0x8CA8, kDrawFramebuffer = 0x8CA9, kColorAttachment0 = 0x8CE0, kColorBufferBit = 0x4000;
        unsigned texture = 0;
        unsigned framebuffer = 0;
        gl.genTextures(1, &texture);
        gl.bindTexture(kTexture2D, texture);
        // The default minifying filter expects mipmaps, and only level 0 is uploaded.
        gl.texParameteri(kTexture2D, kMinFilter, int(kLinear));
        gl.texImage2D(kTexture2D, 0, int(kRGBA), int(image.width), int(image.height), 0, kRGBA, kUnsignedByte, pixels.data());
        gl.genFramebuffers(1, &framebuffer);
        // The texture becomes the colour buffer of a framebuffer bound for reading, with
        // framebuffer 0, the window, bound for drawing. The blit can then stretch the image
        // without a shader or any vertex data.
        gl.bindFramebuffer(kReadFramebuffer, framebuffer);
        gl.framebufferTexture2D(kReadFramebuffer, kColorAttachment0, kTexture2D, texture, 0);
        gl.bindFramebuffer(kDrawFramebuffer, 0);
        gl.viewport(0, 0, width, height);
        // Takes the whole image to the whole drawable, each axis by its own factor: 1024 x 768
        // onto 1920 x 1080 is 1.875 times as wide and about 1.41 times as high, smoothed by the
        // linear filter.
        gl.blitFramebuffer(0, 0, int(image.width), int(image.height), 0, 0, width, height, kColorBufferBit, kLinear);
        // The read binding returns to the window's framebuffer, where the draw binding already is.
        // The texture and framebuffer can be deleted, as the blit that used them has been issued.
        gl.bindFramebuffer(kReadFramebuffer, 0);
        gl.deleteFramebuffers(1, &framebuffer);
        gl.deleteTextures(1, &texture);
        SDL_GL_SwapWindow(window);
        return true;
    }
    // The surface refers to the pixel vector instead of copying it, so it must be freed before the
    // vector goes. RGBA32 names the byte order R, G, B, A on any machine, which is how libpng
    // wrote the pixels.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), int(image.width), int(image.height), 32, stride, SDL_PIXELFORMAT_RGBA32);
    // This surface belongs to the window and is not freed here, unlike the source.
    SDL_Surface* target = SDL_GetWindowSurface(window);
    bool shown = source != nullptr && target != nullptr;
    if (shown)
    {
        SDL_Rect all{0, 0, width, height};
        shown = SDL_BlitScaled(source, nullptr, target, &all) == 0 && SDL_UpdateWindowSurface(window) == 0;
    }
    if (!shown)
        ErrorString(Format("The launch image cannot be drawn: %s", SDL_GetError()).c_str());
    // Also reached when the source could not be made; SDL_FreeSurface accepts null.
    SDL_FreeSurface(source);
    return shown;
}

// A size of 0 or less is ignored. The new size comes back through PollRequests as kResized, like
// one the user makes.
void ShellWindow::SetSize(int width, int height)
{
    if (m_Window != nullptr && width > 0 && height > 0)
        SDL_SetWindowSize(static_cast<SDL_Window*>(m_Window), width, height);
}

// The desktop flag contains the plain full-screen bit, so the test for nonzero is true for either
// kind of full screen.
bool ShellWindow::IsFullScreen() const
{
    return m_Window != nullptr && (SDL_GetWindowFlags(static_cast<SDL_Window*>(m_Window)) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// Uses desktop full screen, which keeps the display's mode and makes the window cover it. Asking
// for the state the window is already in succeeds and leaves the remembered windowed size alone.
bool ShellWindow::SetFullScreen(bool fullScreen)
{
    if (m_Window == nullptr)
        return false;
    SDL_Window* window = static_cast<SDL_Window*>(m_Window);
    // Read before the switch, because afterwards it would tell the new state. From an 800 x 600
    // window the first call with true stores 800 x 600; a second one stores nothing, so the
    // full-screen size cannot replace it, and leaving sets 800 x 600 again.
    const bool wasFullScreen = IsFullScreen();
    if (fullScreen && !wasFullScreen)
        SDL_GetWindowSize(window, &m_WindowedWidth, &m_WindowedHeight);
    ZELKO_FAIL_IF(SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0, false,
                  "The window cannot %s full screen: %s", fullScreen ? "go" : "leave", SDL_GetError());
    // Not every video driver gives the window its size back when it leaves full screen.
    if (!fullScreen && wasFullScreen && m_WindowedWidth > 0 && m_WindowedHeight > 0)
        SDL_SetWindowSize(window, m_WindowedWidth, m_WindowedHeight);
    return true;
}

void ShellWindow::GetSize(int& width, int& height) const
{
    // Without a window the caller gets 0 x 0 rather than unset numbers, here and in
    // GetDrawableSize.
    width = height = 0;
    if (m_Window != nullptr)
        SDL_GetWindowSize(static_cast<SDL_Window*>(m_Window), &width, &height);
}

void ShellWindow::GetDrawableSize(int& width, int& height) const
{
    // Pixels, which can outnumber GetSize's window units on a high-density display.
    width = height = 0;
    if (m_Window != nullptr)
        SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_Window), &width, &height);
}

namespace
{
// The window system's displays as the shell's screens: a connected display becomes a screen of
// its bounds (in points, scale 1) and DPI unless one stands for it already; a disconnected
// display's screen goes (never the main one).
void FollowDisplayEvent(const SDL_DisplayEvent& event)
{
    const int index = int(event.display);
    // The lookup serves both directions: a disconnection needs the screen to remove, and a
    // connection is ignored when one is found, so a repeated event adds no second screen.
    ShellScreen* known = ShellScreens::FindSystemDisplay(index);
    if (event.event == SDL_DISPLAYEVENT_DISCONNECTED)
    {
        if (known != nullptr && known != &ShellScreens::Main())
            ShellScreens::Disconnect(known);
        return;
    }
    if (event.event != SDL_DISPLAYEVENT_CONNECTED || known != nullptr)
        return;
    SDL_Rect bounds;
    // The sides are tested only after the call succeeded, as SDL fills the rectangle only then.
    if (SDL_GetDisplayBounds(index, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
    {
        ErrorString(Format("A connected display (%d) is left out: the window system does not describe it (%s)", index, SDL_GetError()).c_str());
        return;
    }
    ShellScreen description;
    description.width = float(bounds.w);
    description.height = float(bounds.h);
    description.scale = 1.0f;
    float dpi = 0.0f;
    // An unknown DPI does not keep the display out: it is stored as 0, the same as a ShellScreen's
    // default. The finite test also turns away the result of a division by a physical size of 0.
    if (SDL_GetDisplayDPI(index, &dpi, nullptr, nullptr) != 0 || !std::isfinite(dpi))
        dpi = 0.0f;
    description.dpi = dpi;
    description.systemDisplay = index;
    // Connect stores its own copy, so the local description can go out of scope.
    ShellScreens::Connect(description);
}
}

namespace
{
// Whether the event is one of another display's window's own (ShellDisplayWindow): its window
// events and its mouse and finger input.
bool IsOtherDisplaysEvent(const SDL_Event& event)
{
    // Each kind of event keeps its window ID in its own member of SDL's union, so the type has to
    // be known before the ID is read. Keys, text and controller events fall to the default and so
    // reach the application even while another display's window has the focus.
    switch (event.type)
    {
        case SDL_WINDOWEVENT: return ShellDisplayWindow::IsDisplayWindow(event.window.windowID);
        case SDL_MOUSEMOTION: return ShellDisplayWindow::IsDisplayWindow(event.motion.windowID);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return ShellDisplayWindow::IsDisplayWindow(event.button.windowID);
        case SDL_MOUSEWHEEL: return ShellDisplayWindow::IsDisplayWindow(event.wheel.windowID);
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: return ShellDisplayWindow::IsDisplayWindow(event.tfinger.windowID);
        default: return false;
    }
}
}

// Empties the queue in one call. Input is handled at once, in the order it arrived, but requests
// are merged into bits and lose theirs: focus lost and regained between two polls returns kResign
// | kActivate together.
int ShellWindow::PollRequests()
{
    int requests = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        // The order of the tests matters: another display's window events have to be caught before
        // the general window branch, which would take its lost focus for the application's.
        if (event.type == SDL_QUIT)
            requests |= kQuit;
        else if (event.type == SDL_APP_LOWMEMORY)
            requests |= kLowMemory;
        else if (IsOtherDisplaysEvent(event))
        {
            // Another display's window: its focus, size and state are not the application's, and
            // pointing at it touches nothing of the main screen.
        }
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
                // SDL sends this for each change of size, including those from SetSize and
                // SetFullScreen, whereas SDL_WINDOWEVENT_RESIZED comes only for changes made from
                // outside.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    requests |= kResized;
                    break;
                default:
                    break;
            }
        }
        else if (event.type == SDL_DISPLAYEVENT)
            FollowDisplayEvent(event.display);
        else
            HandleInputEvent(&event);
    }
    return requests;
}

// ---- Input ----

namespace
{
// SDL controllers' keys in the controller list stay clear of the event file's pad numbers.
constexpr long long kSDLControllerKeyBase = 1LL << 40;
// Finger identities are built from at most 60 bits and are therefore not negative, which leaves -1
// to the mouse.
constexpr long long kMouseTouchIdentity = -1;
// SDL gives acceleration in m/s² and the shell works in g: 4.903325 / 9.80665 = 0.5.
constexpr float kStandardGravity = 9.80665f;

// Null for buttons that have no element, such as the stick presses, and the caller then reports
// nothing. Start is missing because HandleInputEvent treats it as pause.
const char* ButtonElement(int button)
{
    switch (button)
    {
        case SDL_CONTROLLER_BUTTON_A: return "a";
        case SDL_CONTROLLER_BUTTON_B: return "b";
        case SDL_CONTROLLER_BUTTON_X: return "x";
        case SDL_CONTROLLER_BUTTON_Y: return "y";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "leftShoulder";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "rightShoulder";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "right";
        default: return nullptr;
    }
}

// The 16-bit range is uneven, so each sign has its own divisor: -32768 / 32768 = -1 and 32767 /
// 32767 = 1. Both ends reach full deflection and 0 stays 0.
float AxisValue(Sint16 value)
{
    return value < 0 ? float(value) / 32768.0f : float(value) / 32767.0f;
}
}

void ShellWindow::SetInputHandler(TouchBatchHandler handler, float scale)
{
    m_TouchHandler = handler;
    // Mouse positions are divided by the scale, so 0 or a negative value is replaced by 1.
    m_Scale = scale > 0.0f ? scale : 1.0f;
    // The flag keeps later calls from starting the subsystems again and tells Destroy to quit them
    // once. After a failed start it stays false, and the next call tries again. Controllers
    // already plugged in then arrive as added events.
    if (!m_ControllersOpen && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) == 0)
        m_ControllersOpen = true;
}

// The tap count of 0 leaves the count to the touch source, which gives a new touch 1. The source
// is updated even without a handler, so the touches that are down stay right. The batch belongs to
// the source and the next touch overwrites it, so a handler that needs it longer has to copy it.
void ShellWindow::TouchEvent(long long identity, int phase, float x, float y)
{
    const ShellTouchSource::Batch& batch = GetWindowTouchSource().Apply(identity, phase, x, y, 0, GetShellInputTime());
    if (m_TouchHandler != nullptr)
        m_TouchHandler(phase, batch.changed, batch.all);
}

// Handles one event that PollRequests found to be neither a request nor another display's. The
// pointer must be to an SDL_Event, whose type selects the union member that is read.
void ShellWindow::HandleInputEvent(const void* raw)
{
    const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
    ShellGameControllers& pads = ShellGameControllers::Get();
    const ShellView& view = GetShellMainView();
    switch (event.type)
    {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also makes mouse events out of touches, marked SDL_TOUCH_MOUSEID. They are
            // dropped because the finger events report the same contact, which would otherwise
            // count as two touches.
            if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID)
                break;
            m_MouseDown = event.type == SDL_MOUSEBUTTONDOWN;
            // Window units become points: at a scale of 2 a click at x = 300 is a touch at 150.
            TouchEvent(kMouseTouchIdentity, m_MouseDown ? kShellTouchBegan : kShellTouchEnded, float(event.button.x) / m_Scale,
                       float(event.button.y) / m_Scale);
            break;
        case SDL_MOUSEMOTION:
            // Movement without the button held is hovering, for which a touch has no phase.
            if (m_MouseDown && event.motion.which != SDL_TOUCH_MOUSEID)
                TouchEvent(kMouseTouchIdentity, kShellTouchMoved, float(event.motion.x) / m_Scale, float(event.motion.y) / m_Scale);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        {
            // The touch device and the finger together name the touch; never the mouse's.
            const long long identity = (((long long)event.tfinger.touchId & 0xFFFFFFF) << 32) ^ ((long long)event.tfinger.fingerId & 0xFFFFFFFF);
            const int phase = event.type == SDL_FINGERDOWN ? kShellTouchBegan : event.type == SDL_FINGERUP ? kShellTouchEnded : kShellTouchMoved;
            // SDL gives finger positions as fractions of the window, so the view's size in points
            // takes the place of m_Scale: 0.25 on a view 400 wide is 100.
            TouchEvent(identity == kMouseTouchIdentity ? identity - 1 : identity, phase, event.tfinger.x * view.width, event.tfinger.y * view.height);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
        {
            SDL_GameController* handle = SDL_GameControllerOpen(event.cdevice.which);
            if (handle == nullptr)
                break;
            // The added event carries a device index, while the removal, button, axis and sensor
            // events carry the instance ID. The ID is fetched here so that the map and the
            // controller list share a key with those later events.
            const int instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
            const bool accelerometer = SDL_GameControllerHasSensor(handle, SDL_SENSOR_ACCEL) == SDL_TRUE;
            // SDL sends no sensor updates until the sensor is switched on.
            if (accelerometer)
                SDL_GameControllerSetSensorEnabled(handle, SDL_SENSOR_ACCEL, SDL_TRUE);
            const bool gyroscope = SDL_GameControllerHasSensor(handle, SDL_SENSOR_GYRO) == SDL_TRUE;
            if (gyroscope)
                SDL_GameControllerSetSensorEnabled(handle, SDL_SENSOR_GYRO, SDL_TRUE);
            // The readings start as zeros with their flags false, so UpdateMotionSensors does not
            // take them for a real sample before the first sensor event.
            m_Controllers[instance] = OpenController{handle, accelerometer, {0, 0, 0}, false, gyroscope, {0, 0, 0}, false};
            const char* name = SDL_GameControllerName(handle);
            pads.Connect(kSDLControllerKeyBase + instance, name != nullptr ? name : "", accelerometer);
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
        {
            // A controller that could not be opened was not entered in the map, so its removal
            // ends here.
            const auto found = m_Controllers.find(event.cdevice.which);
            if (found == m_Controllers.end())
                break;
            SDL_GameControllerClose(static_cast<SDL_GameController*>(found->second.handle));
            m_Controllers.erase(found);
            pads.Disconnect(kSDLControllerKeyBase + event.cdevice.which);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        {
            const long long key = kSDLControllerKeyBase + event.cbutton.which;
            const bool pressed = event.type == SDL_CONTROLLERBUTTONDOWN;
            // Pause is a single action and only the press counts; the other buttons report their
            // release too.
            if (event.cbutton.button == SDL_CONTROLLER_BUTTON_START)
            {
                if (pressed)
                    pads.PressPause(key);
            }
            else if (const char* element = ButtonElement(event.cbutton.button))
                pads.SetButton(key, element, pressed, pressed ? 1.0f : 0.0f);
            // Besides being an ordinary button, A shakes the device, as the space bar does in
            // SetArrowHeld.
            if (pressed && event.cbutton.button == SDL_CONTROLLER_BUTTON_A)
                ShellMotionSource::Get().Shake(kShakeFrames, kShakeAmplitude);
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
        {
            const long long key = kSDLControllerKeyBase + event.caxis.which;
            // An axis event brings one axis, but SetStick takes both, so the other is read back
            // from the controller's present state. Events for a controller that is not in the list
            // are dropped.
            ShellController* controller = pads.Find(key);
            if (controller == nullptr)
                break;
            const float value = AxisValue(event.caxis.value);
            switch (event.caxis.axis)
            {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    pads.SetStick(key, 0, value, controller->leftThumbstick.yAxis);
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:
                    // SDL's y axis grows downward and the stick's upward, so the sign is turned: a
                    // stick pushed fully up reads -1 and is stored as 1.
                    pads.SetStick(key, 0, controller->leftThumbstick.xAxis, -value);
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTX:
                    pads.SetStick(key, 1, value, controller->rightThumbstick.yAxis);
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTY:
                    pads.SetStick(key, 1, controller->rightThumbstick.xAxis, -value);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    // The trigger counts as pressed beyond a tenth of its travel: a raw 3276 gives
                    // 0.09998 and is not pressed, 3277 gives 0.10001 and is. The analogue value is
                    // passed on in both cases.
                    pads.SetButton(key, "leftTrigger", value > 0.1f, value);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    pads.SetButton(key, "rightTrigger", value > 0.1f, value);
                    break;
                default:
                    break;
            }
            break;
        }
        case SDL_TEXTINPUT:
            // The text lies inside the event, so the handler has to copy what it wants to keep.
            if (m_TextHandler != nullptr)
                m_TextHandler(event.text.text, -1);
            break;
        case SDL_KEYUP:
            SetArrowHeld(event.key.keysym.scancode, false);
            KeyEvent(&event);
            break;
        case SDL_KEYDOWN:
        {
            // Repeats are not filtered out: setting a held arrow's bit again changes nothing, and
            // a held space bar asks for the shake anew with each repeat.
            SetArrowHeld(event.key.keysym.scancode, true);
            // F11 and Alt+Enter toggle full screen, once per press.
            const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            const SDL_Scancode scancode = event.key.keysym.scancode;
            if (event.key.repeat == 0 && (scancode == SDL_SCANCODE_F11 || (alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER))))
                SetFullScreen(!IsFullScreen());
            KeyEvent(&event);
            // Unlike KeyEvent, this part follows key repeats, so a held Backspace goes on
            // deleting.
            if (m_TextHandler == nullptr || !SDL_IsTextInputActive())
                break;
            const SDL_Keycode key = event.key.keysym.sym;
            // With Alt held, Return has just toggled full screen and must not end the text input
            // as well.
            if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && !alt)
                m_TextHandler(nullptr, kShellTextKeyReturn);
            else if (key == SDLK_ESCAPE)
                m_TextHandler(nullptr, kShellTextKeyEscape);
            else if (key == SDLK_BACKSPACE)
                m_TextHandler(nullptr, kShellTextKeyBackspace);
            break;
        }
        case SDL_CONTROLLERSENSORUPDATE:
        {
            const auto found = m_Controllers.find(event.csensor.which);
            if (found == m_Controllers.end())
                break;
            OpenController& open = found->second;
            if (event.csensor.sensor == SDL_SENSOR_GYRO)
            {
                // SDL's rates are radians per second, as the engine's are.
                for (int i = 0; i < 3; ++i)
                    open.rotationRate[i] = event.csensor.data[i];
                // A reading proves that there is a gyroscope, whatever the sensor query said when
                // the controller was opened.
                open.hasGyroscope = open.hasRotationReading = true;
                break;
            }
            if (event.csensor.sensor != SDL_SENSOR_ACCEL)
                break;
            for (int i = 0; i < 3; ++i)
                open.acceleration[i] = event.csensor.data[i] / kStandardGravity;
            open.hasReading = true;
            // The controller list gets the reading right away; the motion source gets it when
            // UpdateMotionSensors runs.
            pads.SetGravity(kSDLControllerKeyBase + event.csensor.which, open.acceleration[0], open.acceleration[1], open.acceleration[2]);
            break;
        }
        default:
            break;
    }
}

void ShellWindow::SetTextInputActive(bool active)
{
    // Text input belongs to SDL's video subsystem, which may not be running before Create or after
    // Destroy.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    if (active)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

// Drops the input state along with the handles: the window's touches and the held arrows go too,
// since the releases that would have ended them may not arrive once the window is gone. The
// subsystem itself is left for Destroy to quit.
void ShellWindow::CloseControllers()
{
    for (const auto& entry : m_Controllers)
    {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(entry.second.handle));
        ShellGameControllers::Get().Disconnect(kSDLControllerKeyBase + entry.first);
    }
    // Emptied after the loop that walks it, so a second call finds no handle to close twice.
    std::map<int, OpenController>().swap(m_Controllers);
    GetWindowTouchSource().Clear();
    m_ArrowsHeld = 0;
}

// Gives the motion source one rotation rate and one tilt from all the input there is. A
// controller's accelerometer comes before the arrow keys and sticks, which are read only when no
// controller has sent an acceleration. The map is sorted by instance ID, so the first match is the
// lowest ID and the choice does not change from call to call.
void ShellWindow::UpdateMotionSensors()
{
    ShellMotionSource& source = ShellMotionSource::Get();
    const OpenController* gyroscope = nullptr;
    // Takes the first gyroscope that has sent a rate, and a silent one only while no such
    // gyroscope is found. If controller 1 is silent and 2 and 3 have readings, 1 is picked, then
    // replaced by 2, and 3 changes nothing.
    for (const auto& entry : m_Controllers)
        if (entry.second.hasGyroscope && (gyroscope == nullptr || (!gyroscope->hasRotationReading && entry.second.hasRotationReading)))
            gyroscope = &entry.second;
    // Comes before the rate, because the source ignores a rate while it has no gyroscope.
    source.SetGyroAvailable(gyroscope != nullptr);
    if (gyroscope != nullptr && gyroscope->hasRotationReading)
        source.SetWindowRotationRate(gyroscope->rotationRate[0], gyroscope->rotationRate[1], gyroscope->rotationRate[2]);
    for (const auto& entry : m_Controllers)
        if (entry.second.hasAccelerometer && entry.second.hasReading)
        {
            const float* a = entry.second.acceleration;
            source.SetWindowTilt(a[0], a[1], a[2]);
            return;
        }
    // Each direction counts as 1 or 0, so opposite keys held together cancel out to 0.
    const auto held = [this](int arrow) { return (m_ArrowsHeld & (1u << arrow)) != 0 ? 1.0 : 0.0; };
    double right = held(kArrowRight) - held(kArrowLeft);
    double up = held(kArrowUp) - held(kArrowDown);
    // The first controller whose left stick leans out of its dead zone leans the device with the
    // keys.
    for (const auto& entry : m_Controllers)
        if (const ShellController* pad = ShellGameControllers::Get().Find(kSDLControllerKeyBase + entry.first))
        {
            // The stored y axis already points up, as the axis events turned its sign, so it adds
            // to the keys directly.
            const ShellStickLean lean = ShellStickOutsideDeadZone(pad->leftThumbstick.xAxis, pad->leftThumbstick.yAxis);
            if (lean.x != 0.0 || lean.y != 0.0)
            {
                // The sum may pass 1, as a held key and a half-leaning stick give 1.5;
                // ShellTiltTowards clamps it back to 1.
                right += lean.x;
                up += lean.y;
                break;
            }
        }
    // Also sent when nothing is held: right and up of 0 give (0, 0, -1), which puts the device
    // flat again after the keys are let go.
    const ShellTilt tilt = ShellTiltTowards(right, up, m_Orientation);
    source.SetWindowTilt(tilt.x, tilt.y, tilt.z);
}

// Works on scancodes, places on the keyboard, so the W, A, S and D positions keep their shape on
// other layouts. An arrow and its letter share one bit, and the release of either clears it. Space
// has no bit: its press starts a shake and its release does nothing.
void ShellWindow::SetArrowHeld(int scancode, bool held)
{
    int arrow;
    switch (scancode)
    {
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_A: arrow = kArrowLeft; break;
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_D: arrow = kArrowRight; break;
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_W: arrow = kArrowUp; break;
        case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_S: arrow = kArrowDown; break;
        case SDL_SCANCODE_SPACE:
            if (held)
                ShellMotionSource::Get().Shake(kShakeFrames, kShakeAmplitude);
            return;
        default: return;
    }
    if (held)
        m_ArrowsHeld |= 1u << arrow;
    else
        m_ArrowsHeld &= ~(1u << arrow);
}

namespace
{
// The printable characters from '!' to '~', each as a text of its own.
struct PrintableKeyNames
{
    // 94 characters, from '!' (33) to '~' (126), each followed by its terminating zero.
    char text[94][2];
};
constexpr PrintableKeyNames MakePrintableKeyNames()
{
    // The braces zero the whole table, so the loop has to write only the first byte of each pair.
    PrintableKeyNames names{};
    for (int i = 0; i < 94; ++i)
        names.text[i][0] = char('!' + i);
    return names;
}
// Built at compile time and kept for the whole process, so the pointers that EngineKeyName returns
// do not expire.
constexpr PrintableKeyNames kPrintableKeyNames = MakePrintableKeyNames();

// The engine's name of an SDL key: printable keys by their character (SDL's key codes are
// ASCII there), the others by their place on the keyboard.
const char* EngineKeyName(SDL_Keycode key, SDL_Scancode scancode)
{
    // For 'a' the index is 97 - 33 = 64. Capitals are excluded because SDL names letter keys by
    // their lower-case codes. Space (32) and Delete (127) lie just outside the range and get their
    // names from the table below.
    if (key >= '!' && key <= '~' && !(key >= 'A' && key <= 'Z'))
        return kPrintableKeyNames.text[key - '!'];
    switch (scancode)
    {
        case SDL_SCANCODE_BACKSPACE: return "backspace";
        case SDL_SCANCODE_TAB: return "tab";
        case SDL_SCANCODE_CLEAR: return "clear";
        case SDL_SCANCODE_RETURN: return "return";
        case SDL_SCANCODE_PAUSE: return "pause";
        case SDL_SCANCODE_ESCAPE: return "escape";
        case SDL_SCANCODE_SPACE: return "space";
        case SDL_SCANCODE_DELETE: return "delete";
        // The brackets keep the keypad's digits apart from those of the top row, which the
        // character test has already named.
        case SDL_SCANCODE_KP_0: return "[0]";
        case SDL_SCANCODE_KP_1: return "[1]";
        case SDL_SCANCODE_KP_2: return "[2]";
        case SDL_SCANCODE_KP_3: return "[3]";
        case SDL_SCANCODE_KP_4: return "[4]";
        case SDL_SCANCODE_KP_5: return "[5]";
        case SDL_SCANCODE_KP_6: return "[6]";
        case SDL_SCANCODE_KP_7: return "[7]";
        case SDL_SCANCODE_KP_8: return "[8]";
        case SDL_SCANCODE_KP_9: return "[9]";
        case SDL_SCANCODE_KP_PERIOD: return "[.]";
        case SDL_SCANCODE_KP_DIVIDE: return "[/]";
        case SDL_SCANCODE_KP_MULTIPLY: return "[*]";
        case SDL_SCANCODE_KP_MINUS: return "[-]";
        case SDL_SCANCODE_KP_PLUS: return "[+]";
        case SDL_SCANCODE_KP_ENTER: return "enter";
        case SDL_SCANCODE_KP_EQUALS: return "equals";
        case SDL_SCANCODE_UP: return "up";
        case SDL_SCANCODE_DOWN: return "down";
        case SDL_SCANCODE_RIGHT: return "right";
        case SDL_SCANCODE_LEFT: return "left";
        case SDL_SCANCODE_INSERT: return "insert";
        case SDL_SCANCODE_HOME: return "home";
        case SDL_SCANCODE_END: return "end";
        case SDL_SCANCODE_PAGEUP: return "page up";
        case SDL_SCANCODE_PAGEDOWN: return "page down";
        case SDL_SCANCODE_F1: return "f1";
        case SDL_SCANCODE_F2: return "f2";
        case SDL_SCANCODE_F3: return "f3";
        case SDL_SCANCODE_F4: return "f4";
        case SDL_SCANCODE_F5: return "f5";
        case SDL_SCANCODE_F6: return "f6";
        case SDL_SCANCODE_F7: return "f7";
        case SDL_SCANCODE_F8: return "f8";
        case SDL_SCANCODE_F9: return "f9";
        case SDL_SCANCODE_F10: return "f10";
        case SDL_SCANCODE_F11: return "f11";
        case SDL_SCANCODE_F12: return "f12";
        case SDL_SCANCODE_F13: return "f13";
        case SDL_SCANCODE_F14: return "f14";
        case SDL_SCANCODE_F15: return "f15";
        case SDL_SCANCODE_NUMLOCKCLEAR: return "numlock";
        case SDL_SCANCODE_CAPSLOCK: return "caps lock";
        case SDL_SCANCODE_SCROLLLOCK: return "scroll lock";
        case SDL_SCANCODE_RSHIFT: return "right shift";
        case SDL_SCANCODE_LSHIFT: return "left shift";
        case SDL_SCANCODE_RCTRL: return "right ctrl";
        case SDL_SCANCODE_LCTRL: return "left ctrl";
        case SDL_SCANCODE_RALT: return "right alt";
        case SDL_SCANCODE_LALT: return "left alt";
        case SDL_SCANCODE_LGUI: return "left super";
        case SDL_SCANCODE_RGUI: return "right super";
        case SDL_SCANCODE_MODE: return "alt gr";
        case SDL_SCANCODE_HELP: return "help";
        case SDL_SCANCODE_PRINTSCREEN: return "print screen";
        case SDL_SCANCODE_SYSREQ: return "sys req";
        case SDL_SCANCODE_MENU: return "menu";
        case SDL_SCANCODE_POWER: return "power";
        case SDL_SCANCODE_UNDO: return "undo";
        default: return nullptr;
    }
}
}

// Reports presses and releases under the engine's names, independently of text input, so a key
// typed into a text field is reported here as well.
void ShellWindow::KeyEvent(const void* raw)
{
    const SDL_KeyboardEvent& key = static_cast<const SDL_Event*>(raw)->key;
    // A held key's repeats are not new presses.
    if (m_KeyHandler == nullptr || key.repeat != 0)
        return;
    // A null name means that the engine's table has no such key, and neither its press nor its
    // release is reported.
    if (const char* name = EngineKeyName(key.keysym.sym, key.keysym.scancode))
        m_KeyHandler(name, key.type == SDL_KEYDOWN);
}

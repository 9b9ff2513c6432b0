#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The displays of the shell: one DisplayManager for the process owns a DisplayConnection for every
// screen the shell knows (Platform/Shell/ShellScreens), follows screens being connected and
// disconnected, and tells the engine which displays exist (the main screen first, at most eight).
// Each connection holds the screen's view and one display surface record: the buffers the engine
// renders the display into and that are presented on it, built by the OpenGL ES routines of
// GlesHelper. The main display renders in the engine's master context; every other display has a
// context of its own in the master's share group, made with its first build and released with its
// GL objects, and its framebuffers are built and presented with that context current (the main
// one current again afterwards). Windowed, that context is a borderless window's of its own on the
// display (Platform/Shell/ShellDisplayWindow), sharing the main window's objects, and the display
// presents into that window. The engine knows a display by its screen's pointer; a pointer that is no screen of
// the shell is answered as no display and never dereferenced. Main thread only.

class ShellDisplayWindow;
class ShellGLContext;
struct ZelkoDisplaySurfaceMTL;
struct RenderSurfaceBase;
struct ShellScreen;
struct ShellView;
struct ShellNotification;

// The request to rebuild a display's surface (all 32-bit signed, in this order).
struct RenderingSurfaceParams
{
    int32_t msaaSampleCount = 0;
    // The wanted rendering resolution; 0 or less: the screen's.
    int32_t renderW = -1;
    int32_t renderH = -1;
    int32_t srgb = 0;
    int32_t wideColor = 0;
    int32_t metalFramebufferOnly = 0;
    int32_t disableDepthAndStencil = 0;
    int32_t useCVTextureCache = 0;
};

// The part of a display's surface record that every rendering API has. Surfaces are engine render
// surfaces owned by the record; sizes are pixels.
struct ZelkoDisplaySurfaceBase
{
    RenderSurfaceBase* renderColorBuffer = nullptr;
    RenderSurfaceBase* renderDepthBuffer = nullptr;
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    void* cvPixelBuffer = nullptr;
    uint32_t targetW = 0;
    uint32_t targetH = 0;
    uint32_t systemW = 0;
    uint32_t systemH = 0;
    // 0 or 1: none.
    int32_t msaaSamples = 0;
    int32_t useCVTextureCache = 0;
    int32_t srgb = 0;
    int32_t wideColor = 0;
    int32_t disableDepthAndStencil = 0;
    // 1 on the main display once the engine's graphics are initialised.
    int32_t engineReady = 0;
    // 2 or 3 OpenGL ES, 4 Metal (0 before rendering was set up).
    int32_t api = 0;
    // How often the surface was rebuilt.
    int32_t recreations = 0;
};

// What one rebuild or present did, for the shell's own checks.
struct DisplaySurfaceWork
{
    int systemBuilds = 0;
    int targetBuilds = 0;
    int depthBuilds = 0;
    int engineSurfaceBinds = 0;
    int resolves = 0;
    int copies = 0;
};

// The OpenGL ES record: GL names are 0 whenever the object does not exist. The system framebuffer
// stands for the screen's own buffer: headless a framebuffer object over an RGBA8 renderbuffer of
// the screen's size, windowed the window's framebuffer 0 (no renderbuffer of ours).
struct ZelkoDisplaySurfaceGLES : ZelkoDisplaySurfaceBase
{
    // The context the record's framebuffers belong to: the master's for the main display (not
    // owned), the connection's own for another (null until the device builds it).
    ShellGLContext* context = nullptr;
    // The window's framebuffer is the system framebuffer.
    bool windowSurface = false;
    // The window's framebuffer keeps an alpha channel (known once the system framebuffer is built).
    bool windowHasAlpha = false;
    // The main display's pair is the engine's back buffer.
    bool mainDisplay = false;
    uint32_t systemFB = 0;
    uint32_t systemColorRB = 0;
    uint32_t targetFB = 0;
    uint32_t targetColorTexture = 0;
    // The target texture is a texture cache's (not ours to delete).
    bool targetFromCache = false;
    uint32_t msaaFB = 0;
    uint32_t msaaColorRB = 0;
    RenderSurfaceBase* resolvedColorBuffer = nullptr;
    uint32_t depthRB = 0;
    uint32_t colorFormat = 0x8058;
    uint32_t depthFormat = 0;
    // Whether the record's GL objects were made (the system framebuffer, even when it is 0).
    bool systemBuilt = false;
    DisplaySurfaceWork work;
};

// What one rebuild request changed in a display's record.
struct SurfaceChanges
{
    bool systemSize = false;
    bool msaa = false;
    bool targetSize = false;
    bool cache = false;
    bool depth = false;
};

class DisplayConnection
{
public:
    explicit DisplayConnection(ShellScreen* screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // The main screen's view is the shell's (windowed: the window's framebuffer is the screen's).
    void CreateWithView(ShellView* view, bool windowSurface);
    // Another screen's view: an offscreen surface of the screen's size. Refused for the main one.
    void CreateView();
    // Makes the surface record once, of the selected rendering API (Metal's under API 4, else the
    // OpenGL ES one).
    void InitRendering();
    // Rebuilds what the request and the view's size changed (see the cpp for the order).
    void RecreateSurface(const RenderingSurfaceParams& params);
    // Resolves, copies a smaller target onto the system framebuffer, presents; then applies a
    // requested rendering resolution.
    void Present();
    // Takes effect after the next present.
    void RequestRenderingResolution(float width, float height);

    ShellScreen* GetScreen() const { return m_Screen; }
    ShellView* GetView() const { return m_View; }
    bool HasView() const { return m_View != nullptr; }
    // The screen's size in pixels (the view's points times its scale).
    float GetScreenWidth() const { return m_ScreenSize[0]; }
    float GetScreenHeight() const { return m_ScreenSize[1]; }
    // The OpenGL ES record (null under Metal), the Metal record (null otherwise), and whichever
    // there is.
    ZelkoDisplaySurfaceGLES* GetSurface() const { return m_Surface.get(); }
    ZelkoDisplaySurfaceMTL* GetSurfaceMTL() const { return m_SurfaceMTL.get(); }
    ZelkoDisplaySurfaceBase* GetSurfaceBase() const;
    bool NeedsRecreateSurface() const { return m_NeedRecreateSurface; }
    // Releases the engine's render surfaces of the display (engine shutdown), keeping the GL
    // objects' names for the next bind.
    void ReleaseEngineSurfaces();
    // Releases every GL object and surface of the record and a non-main display's context (the
    // device's end); the record stays.
    void ReleaseRendering();
    // A non-main display's own context, made when the device runs and it has none (windowed, with
    // the display's window): false (logged once for the connection, the record dropped) when it
    // cannot be made. True for the main one.
    bool EnsureContext();
    // Headless the display's own context (null windowed: the window holds it).
    ShellGLContext* GetContext() const { return m_Context; }
    // Windowed the display's own window (null headless, for the main display or before its build).
    ShellDisplayWindow* GetDisplayWindow() const { return m_DisplayWindow.get(); }

private:
    void RecreateSurfaceMTL(const RenderingSurfaceParams& params);
    SurfaceChanges ApplySurfaceParams(ZelkoDisplaySurfaceBase& surface, const RenderingSurfaceParams& params, bool msaaAvailable);

    ShellScreen* m_Screen;
    ShellView* m_View = nullptr;
    std::unique_ptr<ShellView> m_OwnView;
    bool m_WindowSurface = false;
    float m_ScreenSize[2] = {0.0f, 0.0f};
    std::unique_ptr<ZelkoDisplaySurfaceGLES> m_Surface;
    std::unique_ptr<ZelkoDisplaySurfaceMTL> m_SurfaceMTL;
    bool m_NeedRecreateSurface = false;
    float m_RequestedRenderingSize[2] = {-1.0f, -1.0f};
    // Owned; only a non-main display has one.
    ShellGLContext* m_Context = nullptr;
    std::unique_ptr<ShellDisplayWindow> m_DisplayWindow;
    bool m_ContextFailureLogged = false;
};

class DisplayManager
{
public:
    // The one manager (made on first use); Initialize when it exists already is a programming error.
    static void Initialize();
    static DisplayManager& Instance();
    // The manager when it exists, else null (never makes it).
    static DisplayManager* Existing();
    // Frees the manager and its connections (the engine's end).
    static void Destroy();
    DisplayManager();
    ~DisplayManager();

    DisplayConnection& GetMainDisplay() { return *m_MainDisplay; }
    size_t GetDisplayCount() const { return m_Connections.size(); }
    // The connection of a screen, null for anything else.
    DisplayConnection* GetDisplay(const void* screen) const;
    bool IsDisplayAvailable(const void* screen) const { return GetDisplay(screen) != nullptr; }
    // The connections with a surface, in connection order (the main one first).
    template<class Visit>
    void EnumerateDisplays(Visit visit, bool skipMain = false)
    {
        for (auto& entry : m_Connections)
            if (entry.second->GetSurfaceBase() != nullptr && (!skipMain || entry.second.get() != m_MainDisplay))
                visit(*entry.second);
    }
    void Present();
    // Hands the engine its display list: the main screen, then the others, at most eight.
    void UpdateDisplayListCacheInZelko();
    void ScreenDidConnect(ShellScreen* screen);
    // Cameras rendering into the display go back to the back buffer, the connection goes, the
    // engine hears of the new list.
    void ScreenDidDisconnect(const void* screen);

private:
    void RegisterScreen(ShellScreen* screen);
    static void OnScreenNotification(void* manager, const ShellNotification& notification);

    std::vector<std::pair<ShellScreen*, std::unique_ptr<DisplayConnection>>> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
};

// The main display's connection, surface record and screen (the engine's handle of display 0).
DisplayConnection* ZelkoGetMainDisplayConnection();
ZelkoDisplaySurfaceBase* ZelkoGetMainDisplaySurface();
ShellScreen* ZelkoGetMainDisplay();
// Rebuilds the main display's surface from the request (the view's size gives the screen's).
void ZelkoRecreateMainDisplaySurface(const RenderingSurfaceParams& params);

// How many displays the shell drives.
int ZelkoDisplayCount();
// Whether the engine renders display index this frame: only the main display.
int ZelkoShouldRenderDisplay(int index);
// 0: the main display's index in the engine's display list.
int ZelkoReturnZero();
// A display's screen size and rendering size in pixels, making its view and surface first. Write
// nothing for null, for a handle that is no screen of the shell, or for a display that gets no
// surface (its context cannot be made).
void ZelkoGetDisplaySystemSize(const void* nativeDisplay, int32_t* width, int32_t* height);
void ZelkoGetDisplayRenderingSize(const void* nativeDisplay, int32_t* width, int32_t* height);
// Whether the display's view exists yet.
bool ZelkoIsDisplayViewCreated(const void* nativeDisplay);
// Every display's engine render surfaces go (engine shutdown).
void ZelkoEnumerateDisplaysCleanup();
// The frame's brackets of every display's Metal surface (nothing under OpenGL ES).
void ZelkoStartFrameRendering();
void ZelkoEndFrameRendering();
// Every display's GL objects go (the OpenGL ES device's end).
void ZelkoReleaseDisplaySurfacesGLES();
// The main display's presentable colour as RGBA8, bottom row first (the system framebuffer,
// after the present's copy). False without one.
bool ZelkoReadMainDisplayPixelsGLES(int* width, int* height, std::vector<uint8_t>& pixels);

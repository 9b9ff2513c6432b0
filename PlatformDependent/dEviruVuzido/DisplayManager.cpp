/*
 * Keeps a connection for each registered screen and builds, presents and releases the surface the
 * engine renders that screen into, through OpenGL ES or Metal. A rebuild runs in RecreateSurface:
 * the context is ensured, a record for the selected API is made if none exists, the request is
 * compared with that record, and the build steps it affects follow. The manager gives the main
 * display the shell's view and uses the engine's own context for it, while other displays get a
 * view and context on demand. GL objects must be released before their context, and
 * ReleaseRendering keeps that order.
 */
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include <cmath>
#include "Platform/Shell/NotificationCenter.h"
#include "Platform/Shell/ShellDisplayWindow.h"
#include "Platform/Shell/ShellScreens.h"
#include "Platform/Shell/ShellTouches.h"
#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "PlatformDependent/dEviruVuzido/GlesHelper.h"
#include "PlatformDependent/dEviruVuzido/MetalHelper.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "PlatformDependent/dEviruVuzido/ZelkoSurfaceInterface.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Limits the list handed to the engine, not the connections kept: a ninth screen still gets its
// DisplayConnection.
constexpr int kMaxEngineDisplays = 8;
const char* const kScreenDidConnect = "ShellScreenDidConnect";
const char* const kScreenDidDisconnect = "ShellScreenDidDisconnect";

// The manager of a run goes with the run's clean-up; the next run's first user makes it again.
LazyStaticObject<DisplayManager> s_Manager(kMemManager, "Shell", "DisplayManager", false);

// The scale a screen's views take: its own, 1 when it has none.
float ScreenContentScale(const ShellScreen& screen)
{
    // NaN, infinity, zero and negative scales all give 1, so a bad scale cannot turn a pixel size
    // into zero or a non-number.
    const float scale = screen.scale;
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

// Rounds half up, so 2.5 gives 3 and 750.4 gives 750. Zero, negative and NaN sizes fail the
// comparison and give 0 before any conversion to unsigned.
uint32_t ToPixels(float value)
{
    return value > 0.0f ? uint32_t(value + 0.5f) : 0u;
}

// The shell's GL work on a non-main display's objects runs with that display's context current
// and the device's layer naming objects as that context's (framebuffers are no shared objects);
// the main display's context, the layer's context name and its framebuffer bindings come back
// afterwards. Nothing happens without a context or a device.
class DisplayContextScope
{
public:
    // The display's own context: its window's when it has one, else its context (none for the
    // main display).
    DisplayContextScope(ShellGLContext* context, ShellDisplayWindow* window)
    {
        GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
        // The main display passes two nulls and so leaves the current context alone.
        if ((context == nullptr && window == nullptr) || device == nullptr)
            return;
        GLESApiLayer& api = device->GetApi();
        // The main context gets the scissor test it was asked for now, so the layer's shadow of
        // it stays true there after the other context's work.
        api.ApplyScissorTest();
        // Bindings and handle are read before the switch, while the layer still describes the main
        // context; afterwards these values could not be recovered from it.
        m_Framebuffers[0] = api.GetBoundFramebuffer(0);
        m_Framebuffers[1] = api.GetBoundFramebuffer(1);
        m_Handle = api.GetContextHandle();
        // A window takes precedence over a context. On failure m_Api stays null, so the destructor
        // has nothing to restore and the engine's context is taken back here.
        if (window != nullptr ? !window->MakeCurrent() : !context->MakeCurrent())
        {
            AcquireGLESContext();
            return;
        }
        api.SetContextHandle(window != nullptr ? window->GetContextHandle() : context->GetHandle());
        // The shadow knows nothing of this context's bindings: start from none.
        api.gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_Api = &api;
    }
    ~DisplayContextScope()
    {
        if (m_Api == nullptr)
            return;
        // The order matters: the context is made current first, then the layer is told its handle,
        // and the framebuffers are bound last, so that they land in the main context and are
        // recorded under its name.
        AcquireGLESContext();
        m_Api->SetContextHandle(m_Handle);
        m_Api->BindFramebuffer(0, m_Framebuffers[0]);
        m_Api->BindFramebuffer(1, m_Framebuffers[1]);
    }
    // A copy would run the restoring destructor a second time.
    DisplayContextScope(const DisplayContextScope&) = delete;
    DisplayContextScope& operator=(const DisplayContextScope&) = delete;

private:
    // Set once the switch has succeeded, and so doubles as the flag that there is something to
    // restore.
    GLESApiLayer* m_Api = nullptr;
    uint64_t m_Handle = 0;
    GLESContextBoundName m_Framebuffers[2] = {};
};

// Makes sure a display can be rendered into: a view, its context and a built surface. False when
// the display gets no surface.
bool EnsureDisplaySurface(DisplayConnection& display)
{
    // The main display has its view from the manager's constructor, so this branch serves the
    // other screens.
    if (!display.HasView())
        display.CreateView();
    if (!display.EnsureContext())
        return false;
    // Without a device there is nothing to build: the record made once answers.
    const ZelkoDisplaySurfaceGLES* surface = display.GetSurface();
    if (surface != nullptr && (surface->systemBuilt || !IsGLESDeviceRunning()))
        return true;
    // Metal has no counterpart to the running-device test above: a record not yet built goes on to
    // the rebuild.
    if (display.GetSurfaceMTL() != nullptr && display.GetSurfaceMTL()->systemBuilt)
        return true;
    RenderingSurfaceParams params;
    params.msaaSampleCount = ZelkoGetAntiAliasingSamples(0);
    // A size of zero or less means "follow the system size" in ApplySurfaceParams, so the display
    // renders at its full pixel size.
    params.renderW = -1;
    params.renderH = -1;
    params.srgb = ZelkoIsLinearColorSpace();
    params.wideColor = 0;
    params.metalFramebufferOnly = ZelkoGetMetalFramebufferOnly();
    params.disableDepthAndStencil = ZelkoGetDisableDepthAndStencilBuffers();
    params.useCVTextureCache = 0;
    display.RecreateSurface(params);
    // The main display's context is the one the engine renders with.
    if (IsGLESDeviceRunning())
        AcquireGLESContext();
    return display.GetSurfaceBase() != nullptr;
}

// A null handle answers null without creating the manager, while any other handle creates it when
// there is none yet.
DisplayConnection* FindDisplay(const void* nativeDisplay)
{
    DisplayManager* manager = nativeDisplay != nullptr ? &DisplayManager::Instance() : nullptr;
    return manager != nullptr ? manager->GetDisplay(nativeDisplay) : nullptr;
}
}

// ---- DisplayConnection ----

// What a rebuild request changes in a record; the record then holds the request (and the view's
// size) and counts the rebuild.
SurfaceChanges DisplayConnection::ApplySurfaceParams(ZelkoDisplaySurfaceBase& s, const RenderingSurfaceParams& params, bool msaaAvailable)
{
    // The view's present size wins, so a resized view is noticed at the next rebuild. Without a
    // view the size from the constructor stands.
    if (m_View != nullptr)
    {
        // Rounded to single precision as the platform's layer bounds are.
        m_ScreenSize[0] = float(m_View->width * m_View->contentScaleFactor);
        m_ScreenSize[1] = float(m_View->height * m_View->contentScaleFactor);
    }
    const uint32_t newW = ToPixels(m_ScreenSize[0]);
    const uint32_t newH = ToPixels(m_ScreenSize[1]);
    // All differences must be taken before the assignments below, which overwrite the old values
    // they compare against.
    SurfaceChanges changes;
    changes.systemSize = newW != s.systemW || newH != s.systemH;
    changes.msaa = msaaAvailable && s.msaaSamples != params.msaaSampleCount;
    // A request without a size counts as a change when the record still has a size of its own.
    // With system 1920x1080 and target 1280x720, a request of -1 differs and the target becomes
    // 1920x1080. If the target already followed the system, a new system size shows up in
    // systemSize alone, which is why callers test both.
    changes.targetSize = (params.renderW > 0 && uint32_t(params.renderW) != s.targetW) || (params.renderH > 0 && uint32_t(params.renderH) != s.targetH) ||
                         (params.renderW <= 0 && s.targetW != s.systemW) || (params.renderH <= 0 && s.targetH != s.systemH);
    changes.cache = s.useCVTextureCache != params.useCVTextureCache;
    changes.depth = s.disableDepthAndStencil != params.disableDepthAndStencil;
    s.disableDepthAndStencil = params.disableDepthAndStencil;
    s.systemW = newW;
    s.systemH = newH;
    s.targetW = params.renderW > 0 ? uint32_t(params.renderW) : s.systemW;
    s.targetH = params.renderH > 0 ? uint32_t(params.renderH) : s.systemH;
    // Without multisampling the record holds 0 whatever was asked, and changes.msaa stays false,
    // so an unsupported sample count does not cause a rebuild each time.
    s.msaaSamples = msaaAvailable ? params.msaaSampleCount : 0;
    s.srgb = params.srgb;
    s.wideColor = params.wideColor;
    s.useCVTextureCache = params.useCVTextureCache;
    // Counts requests applied, including those that change nothing.
    ++s.recreations;
    return changes;
}

// The screen's own size serves until a view is attached.
DisplayConnection::DisplayConnection(ShellScreen* screen)
    : m_Screen(screen)
{
    m_ScreenSize[0] = screen->width * ScreenContentScale(*screen);
    m_ScreenSize[1] = screen->height * ScreenContentScale(*screen);
}

// Releasing comes first because it reads the records, the context and the window to free what they
// refer to.
DisplayConnection::~DisplayConnection()
{
    ReleaseRendering();
    m_Surface.reset();
    m_SurfaceMTL.reset();
}

// InitRendering makes one record or the other and refuses once either exists, so the order of the
// two tests does not matter. Null means no record has been made yet.
ZelkoDisplaySurfaceBase* DisplayConnection::GetSurfaceBase() const
{
    if (m_Surface != nullptr)
        return m_Surface.get();
    return m_SurfaceMTL.get();
}

// The view is borrowed and read again at each rebuild, so it must outlive the connection's use of
// it. Call this before InitRendering, which copies the window flag into the record. Width and
// height are rounded before scaling: 375.4 at scale 2 gives 750.
void DisplayConnection::CreateWithView(ShellView* view, bool windowSurface)
{
    m_View = view;
    m_WindowSurface = windowSurface;
    m_ScreenSize[0] = std::round(view->width) * view->contentScaleFactor;
    m_ScreenSize[1] = std::round(view->height) * view->contentScaleFactor;
}

void DisplayConnection::CreateView()
{
    if (m_Screen == &ShellScreens::Main())
    {
        AssertString("DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return;
    }
    if (m_View != nullptr)
        return;
    // The connection owns this view, unlike the main display's, which belongs to the shell; m_View
    // points at either.
    m_OwnView = std::make_unique<ShellView>();
    m_OwnView->width = m_Screen->width;
    m_OwnView->height = m_Screen->height;
    m_OwnView->contentScaleFactor = ScreenContentScale(*m_Screen);
    // Windowed the view is the display's window, whose framebuffer is the display's own.
    CreateWithView(m_OwnView.get(), ZelkoIsWindowedGLES());
}

// Makes the record for the selected API once; later calls keep it, even if the selection has
// changed since. The GL record starts without framebuffers, which RecreateSurface builds.
void DisplayConnection::InitRendering()
{
    if (m_Surface != nullptr || m_SurfaceMTL != nullptr)
        return;
    if (ZelkoSelectedRenderingAPI() == kZelkoApiMetal)
    {
        m_SurfaceMTL = std::make_unique<ZelkoDisplaySurfaceMTL>();
        m_SurfaceMTL->api = kZelkoApiMetal;
        m_SurfaceMTL->mainDisplay = m_Screen == &ShellScreens::Main();
        InitRenderingMTL(*m_SurfaceMTL);
        return;
    }
    m_Surface = std::make_unique<ZelkoDisplaySurfaceGLES>();
    m_Surface->api = ZelkoSelectedRenderingAPI();
    m_Surface->windowSurface = m_WindowSurface;
    m_Surface->mainDisplay = m_Screen == &ShellScreens::Main();
}

// True means the caller may go on, not that a context was made: the main display uses the
// engine's, and without a running device none is needed yet. After a failure, calls return false
// without another try until ReleaseRendering clears the flag.
bool DisplayConnection::EnsureContext()
{
    if (m_Screen == &ShellScreens::Main() || m_Context != nullptr || m_DisplayWindow != nullptr || !IsGLESDeviceRunning())
        return true;
    // One try a device: a display that cannot have its context is told of once.
    if (!m_ContextFailureLogged && ZelkoIsWindowedGLES())
    {
        // The window's context joins the group of the one current: the main window's.
        AcquireGLESContext();
        m_DisplayWindow = ShellDisplayWindow::Create(m_Screen->systemDisplay, int(ToPixels(m_ScreenSize[0])), int(ToPixels(m_ScreenSize[1])));
        // Whether or not the window was made, the engine's context must be current again for
        // whatever runs next.
        AcquireGLESContext();
        if (m_DisplayWindow != nullptr)
            return true;
    }
    else if (!m_ContextFailureLogged)
        m_Context = MakeSharedGLESContext(ZelkoGetMasterGLESContext());
    if (m_Context != nullptr)
    {
        // The record can be older than the context, for instance when it was made before a device
        // was running.
        if (m_Surface != nullptr)
            m_Surface->context = m_Context;
        return true;
    }
    if (!m_ContextFailureLogged)
        ErrorString("A display gets no surface: no context sharing the engine's objects could be made for it");
    m_ContextFailureLogged = true;
    // Nothing was built in the record without a context: it goes whole.
    m_Surface.reset();
    return false;
}

// Rebuilds what the request affects and leaves the rest. Going from a 1920x1080 to a 1280x720
// rendering size on a built surface keeps the system framebuffer, but rebuilds the target and
// depth buffers and binds the engine's surfaces again.
void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    if (!EnsureContext())
        return;
    InitRendering();
    if (m_SurfaceMTL != nullptr)
    {
        RecreateSurfaceMTL(params);
        return;
    }
    ZelkoDisplaySurfaceGLES& s = *m_Surface;
    s.context = s.mainDisplay ? ZelkoMainDisplayGLESContext() : m_Context;
    // Stays open to the end of the method, so every build step below creates its objects in this
    // display's context.
    DisplayContextScope scope(m_Context, m_DisplayWindow.get());
    const SurfaceChanges changes = ApplySurfaceParams(s, params, GetSurfaceCapabilitiesGLES().msaaAvailable);
    const bool systemSizeChanged = changes.systemSize, msaaChanged = changes.msaa, targetSizeChanged = changes.targetSize;
    const bool cacheChanged = changes.cache, depthChanged = changes.depth;

    const bool running = IsGLESDeviceRunning();
    // The built flag forces this step after a release or a run without a device, even when the
    // size is the same as before.
    const bool systemRebuilt = systemSizeChanged || !s.systemBuilt;
    if (systemRebuilt)
    {
        ++s.work.systemBuilds;
        BuildSystemFramebufferGLES(s);
    }
    const bool targetRebuilt = systemSizeChanged || targetSizeChanged || msaaChanged || cacheChanged;
    if (targetRebuilt)
    {
        ++s.work.targetBuilds;
        BuildTargetSurfaceGLES(s);
    }
    if (systemSizeChanged || targetSizeChanged || msaaChanged || depthChanged)
    {
        ++s.work.depthBuilds;
        BuildDepthBufferGLES(s);
    }
    // The engine's surfaces refer to the system and target buffers, so new buffers of either kind
    // need a new binding.
    if (targetRebuilt || systemRebuilt)
    {
        ++s.work.engineSurfaceBinds;
        BindEngineSurfacesGLES(s);
    }
    // Nothing is built without a device: the next rebuild builds the system buffers.
    if (!running)
        s.systemBuilt = false;
    // Both rebuild paths end with this call; here it follows a rebuild, not the loss of a screen.
    ZelkoDisplayDisconnected(m_Screen);
}

// The same decisions as the OpenGL ES rebuild over the Metal record's textures; multisampling is
// always available under Metal.
void DisplayConnection::RecreateSurfaceMTL(const RenderingSurfaceParams& params)
{
    ZelkoDisplaySurfaceMTL& s = *m_SurfaceMTL;
    // Taken before ApplySurfaceParams, which overwrites srgb and wideColor; framebufferOnly is not
    // among the fields it stores and is set separately below.
    const bool formatChanged = s.srgb != params.srgb || s.wideColor != params.wideColor || s.framebufferOnly != params.metalFramebufferOnly;
    const SurfaceChanges changes = ApplySurfaceParams(s, params, true);
    const bool systemSizeChanged = changes.systemSize, msaaChanged = changes.msaa, targetSizeChanged = changes.targetSize;
    const bool cacheChanged = changes.cache, depthChanged = changes.depth;
    s.framebufferOnly = params.metalFramebufferOnly;

    const bool systemRebuilt = systemSizeChanged || formatChanged || !s.systemBuilt;
    if (systemRebuilt)
    {
        ++s.work.systemBuilds;
        BuildSystemSurfaceMTL(s);
    }
    // A new system surface, including one made for a format change alone, brings a new target with
    // it.
    const bool targetRebuilt = systemRebuilt || targetSizeChanged || msaaChanged || cacheChanged;
    if (targetRebuilt)
    {
        ++s.work.targetBuilds;
        BuildTargetSurfaceMTL(s);
    }
    // The null test covers a record that has no depth texture yet although no size or setting has
    // changed.
    if (systemSizeChanged || targetSizeChanged || msaaChanged || depthChanged || s.depthRB == nullptr)
    {
        ++s.work.depthBuilds;
        BuildDepthBufferMTL(s);
    }
    ++s.work.engineSurfaceBinds;
    BindEngineSurfacesMTL(s);
    ZelkoDisplayDisconnected(m_Screen);
}

// Shows the frame first and then carries out a pending resolution request on the GL record, so the
// finished frame is presented from the buffers it was drawn into.
void DisplayConnection::Present()
{
    if (m_SurfaceMTL != nullptr)
    {
        ResolveForPresentMTL(*m_SurfaceMTL);
        // The main display's drawable goes with the engine's frame; another display's on its own queue.
        if (m_SurfaceMTL->mainDisplay)
            QueueDrawablePresentMTL(*m_SurfaceMTL);
        else
            PresentDrawableOnOwnQueueMTL(*m_SurfaceMTL);
    }
    if (m_Surface == nullptr)
        return;
    DisplayContextScope scope(m_Context, m_DisplayWindow.get());
    PreparePresentGLES(*m_Surface);
    PresentRenderbufferGLES(*m_Surface);
    // A display's window shows its frame now; the main window is swapped by the shell.
    if (m_DisplayWindow != nullptr)
        m_DisplayWindow->Swap();
    if (!m_NeedRecreateSurface)
        return;
    ZelkoDisplaySurfaceGLES& s = *m_Surface;
    // The other settings repeat what the record holds, so the rebuild is driven by the rendering
    // size. Fractions are cut off: a request for 1280.7 gives 1280.
    RenderingSurfaceParams params;
    params.msaaSampleCount = s.msaaSamples;
    params.renderW = int32_t(m_RequestedRenderingSize[0]);
    params.renderH = int32_t(m_RequestedRenderingSize[1]);
    params.srgb = s.srgb;
    params.wideColor = s.wideColor;
    params.metalFramebufferOnly = 0;
    params.disableDepthAndStencil = s.disableDepthAndStencil;
    // Taken from whether a cache actually exists, not from what was last requested.
    params.useCVTextureCache = s.cvTextureCache != nullptr ? 1 : 0;
    RecreateSurface(params);
    m_NeedRecreateSurface = false;
    // The request is replaced by the size obtained: asking for 0x0 on a 1920x1080 system leaves
    // 1920x1080 here.
    m_RequestedRenderingSize[0] = float(s.targetW);
    m_RequestedRenderingSize[1] = float(s.targetH);
}

// Stores the request without touching any buffer; Present acts on it. Of several requests before
// then, the last one counts.
void DisplayConnection::RequestRenderingResolution(float width, float height)
{
    m_RequestedRenderingSize[0] = width;
    m_RequestedRenderingSize[1] = height;
    m_NeedRecreateSurface = true;
}

void DisplayConnection::ReleaseEngineSurfaces()
{
    if (m_Surface != nullptr)
        ReleaseEngineSurfacesGLES(*m_Surface);
    if (m_SurfaceMTL != nullptr)
        ReleaseEngineSurfacesMTL(*m_SurfaceMTL);
}

// Frees the rendering objects first, then the context and window they lived in. The records stay,
// marked as not built, so a later RecreateSurface can fill them again for a new device.
void DisplayConnection::ReleaseRendering()
{
    if (m_SurfaceMTL != nullptr)
        ReleaseRenderingMTL(*m_SurfaceMTL);
    if (m_Surface != nullptr)
    {
        // With a device the objects are deleted in the display's context. Without one there is
        // nothing to delete them with, so the names and pointers are just cleared, and a later
        // build cannot take them for live objects.
        if (IsGLESDeviceRunning())
        {
            DisplayContextScope scope(m_Context, m_DisplayWindow.get());
            ReleaseSystemFramebufferGLES(*m_Surface);
            ReleaseTargetSurfaceGLES(*m_Surface);
            ReleaseDepthBufferGLES(*m_Surface);
            ReleaseEngineSurfacesGLES(*m_Surface);
        }
        else
        {
            // The device took its GL objects and surface records with it.
            ZelkoDisplaySurfaceGLES& s = *m_Surface;
            s.systemFB = s.systemColorRB = s.targetFB = s.targetColorTexture = s.msaaFB = s.msaaColorRB = s.depthRB = 0;
            s.renderColorBuffer = s.renderDepthBuffer = s.systemColorBuffer = s.systemDepthBuffer = s.resolvedColorBuffer = nullptr;
        }
        m_Surface->systemBuilt = false;
        m_Surface->context = nullptr;
    }
    // The context goes with its objects; the next device's build makes one in its master's group.
    ZelkoReleaseSharedGLESContext(m_Context);
    m_Context = nullptr;
    if (m_DisplayWindow != nullptr)
    {
        m_DisplayWindow.reset();
        // Destroying the window takes its context with it, so the engine's own is made current
        // again.
        if (IsGLESDeviceRunning())
            AcquireGLESContext();
    }
    // The next device gets a fresh try at a context, and a fresh message if that fails too.
    m_ContextFailureLogged = false;
}

// ---- DisplayManager ----

void DisplayManager::Initialize()
{
    // Instance also creates the manager, so this asserts if any user got there first. After
    // Destroy it may be called again.
    if (s_Manager.Get() != nullptr)
    {
        AssertString("[DisplayManager Initialize] called after creating handler");
        return;
    }
    s_Manager.GetOrCreate();
}

DisplayManager& DisplayManager::Instance()
{
    return s_Manager.GetOrCreate();
}

// Does not create the manager. The frame, release and read-back entry points use it, so they do
// nothing when no display was ever asked for.
DisplayManager* DisplayManager::Existing()
{
    return s_Manager.Get();
}

void DisplayManager::Destroy()
{
    s_Manager.Destroy();
}

DisplayManager::DisplayManager()
{
    NotificationCenter& center = NotificationCenter::Default();
    center.AddObserver(kScreenDidConnect, &OnScreenNotification, this);
    center.AddObserver(kScreenDidDisconnect, &OnScreenNotification, this);
    // Observers are already in place, and RegisterScreen skips a screen it knows, so one reported
    // both ways gets a single connection.
    for (ShellScreen* screen : ShellScreens::All())
        RegisterScreen(screen);
    // Relies on the list of all screens containing the main one, as the result is used unchecked.
    // The pointer stays valid when the list grows, because the connections are held through
    // unique_ptr.
    m_MainDisplay = GetDisplay(&ShellScreens::Main());
    m_MainDisplay->CreateWithView(&GetShellMainView(), ZelkoIsWindowedGLES());
}

DisplayManager::~DisplayManager()
{
    // Asks for an existing center, since clean-up may already have removed it and must not create
    // a new one.
    if (NotificationCenter* center = NotificationCenter::Existing())
    {
        center->RemoveObserver(kScreenDidConnect, &OnScreenNotification, this);
        center->RemoveObserver(kScreenDidDisconnect, &OnScreenNotification, this);
    }
}

void DisplayManager::RegisterScreen(ShellScreen* screen)
{
    if (GetDisplay(screen) == nullptr)
        m_Connections.emplace_back(screen, std::make_unique<DisplayConnection>(screen));
}

DisplayConnection* DisplayManager::GetDisplay(const void* screen) const
{
    // Compared by address only: a handle from managed code may point anywhere.
    for (const auto& entry : m_Connections)
        if (entry.first == screen)
            return entry.second.get();
    return nullptr;
}

void DisplayManager::Present()
{
    EnumerateDisplays([](DisplayConnection& display) { display.Present(); });
}

// The main display takes slot 0, followed by up to seven others in the order they were registered;
// further screens are left out of the list.
void DisplayManager::UpdateDisplayListCacheInZelko()
{
    void* screens[kMaxEngineDisplays];
    int count = 0;
    screens[count++] = m_MainDisplay->GetScreen();
    for (const auto& entry : m_Connections)
        if (entry.second.get() != m_MainDisplay && count < kMaxEngineDisplays)
            screens[count++] = entry.first;
    ZelkoUpdateDisplayList(screens, count);
}

void DisplayManager::ScreenDidConnect(ShellScreen* screen)
{
    RegisterScreen(screen);
    UpdateDisplayListCacheInZelko();
}

// Unknown screens are ignored, and the main display is kept even if its screen is reported gone,
// because m_MainDisplay must stay valid.
void DisplayManager::ScreenDidDisconnect(const void* screen)
{
    for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
    {
        if (it->first != screen || it->second.get() == m_MainDisplay)
            continue;
        // The engine has to let go of the buffers before the erase destroys the connection that
        // holds them. A display without a record has none to hand over.
        if (const ZelkoDisplaySurfaceBase* surface = it->second->GetSurfaceBase())
            ZelkoDisplayDisconnectedCleanup(surface->renderColorBuffer, surface->renderDepthBuffer);
        m_Connections.erase(it);
        UpdateDisplayListCacheInZelko();
        // The erase invalidated the iterator, so the loop must not continue.
        return;
    }
}

void DisplayManager::OnScreenNotification(void* manager, const ShellNotification& notification)
{
    DisplayManager& self = *static_cast<DisplayManager*>(manager);
    // The constructor registers this callback for two names, so whatever is not a connect is a
    // disconnect. A disconnect uses the screen's address alone.
    if (notification.name == kScreenDidConnect)
        self.ScreenDidConnect(const_cast<ShellScreen*>(static_cast<const ShellScreen*>(notification.object)));
    else
        self.ScreenDidDisconnect(notification.object);
}

// ---- Entry points ----

DisplayConnection* ZelkoGetMainDisplayConnection()
{
    return &DisplayManager::Instance().GetMainDisplay();
}

// Makes the record if needed, so the result can be a surface whose buffers have not been built.
ZelkoDisplaySurfaceBase* ZelkoGetMainDisplaySurface()
{
    DisplayConnection& main = DisplayManager::Instance().GetMainDisplay();
    main.InitRendering();
    return main.GetSurfaceBase();
}

ShellScreen* ZelkoGetMainDisplay()
{
    return &ShellScreens::Main();
}

void ZelkoRecreateMainDisplaySurface(const RenderingSurfaceParams& params)
{
    DisplayManager::Instance().GetMainDisplay().RecreateSurface(params);
}

int ZelkoDisplayCount()
{
    return int(DisplayManager::Instance().GetDisplayCount());
}

// Answers 1 for index 0 and 0 for all others, whatever number of displays is connected.
int ZelkoShouldRenderDisplay(int index)
{
    return index == ZelkoReturnZero() ? 1 : 0;
}

int ZelkoReturnZero()
{
    return 0;
}

namespace
{
// The display's system or rendering size, its view and surface made first.
void GetDisplaySize(const void* nativeDisplay, bool system, int32_t* width, int32_t* height)
{
    DisplayConnection* display = FindDisplay(nativeDisplay);
    if (display == nullptr || !EnsureDisplaySurface(*display))
        return;
    const ZelkoDisplaySurfaceBase& surface = *display->GetSurfaceBase();
    if (width != nullptr)
        *width = int32_t(system ? surface.systemW : surface.targetW);
    if (height != nullptr)
        *height = int32_t(system ? surface.systemH : surface.targetH);
}
}

void ZelkoGetDisplaySystemSize(const void* nativeDisplay, int32_t* width, int32_t* height)
{
    GetDisplaySize(nativeDisplay, true, width, height);
}

void ZelkoGetDisplayRenderingSize(const void* nativeDisplay, int32_t* width, int32_t* height)
{
    GetDisplaySize(nativeDisplay, false, width, height);
}

// Tests for a surface record, not a view: the main display has its view from the start but gives
// false until InitRendering has run. Asking creates nothing.
bool ZelkoIsDisplayViewCreated(const void* nativeDisplay)
{
    DisplayManager* manager = DisplayManager::Existing();
    const DisplayConnection* display = manager != nullptr ? manager->GetDisplay(nativeDisplay) : nullptr;
    return display != nullptr && display->GetSurfaceBase() != nullptr;
}

void ZelkoEnumerateDisplaysCleanup()
{
    if (DisplayManager* manager = DisplayManager::Existing())
        manager->EnumerateDisplays([](DisplayConnection& display) { display.ReleaseEngineSurfaces(); });
}

void ZelkoStartFrameRendering()
{
    if (DisplayManager* manager = DisplayManager::Existing())
        manager->EnumerateDisplays([](DisplayConnection& display) {
            // OpenGL ES displays have no Metal record and are passed over, here and at the end of
            // the frame.
            if (ZelkoDisplaySurfaceMTL* surface = display.GetSurfaceMTL())
                BeginFrameMTL(*surface);
        });
}

void ZelkoEndFrameRendering()
{
    if (DisplayManager* manager = DisplayManager::Existing())
        manager->EnumerateDisplays([](DisplayConnection& display) {
            if (ZelkoDisplaySurfaceMTL* surface = display.GetSurfaceMTL())
                EndFrameRenderingMTL(*surface);
        });
}

// Goes through ReleaseRendering, which handles Metal records as well. Call it while the device
// still runs if the GL objects are to be deleted and not merely forgotten.
void ZelkoReleaseDisplaySurfacesGLES()
{
    if (DisplayManager* manager = DisplayManager::Existing())
        manager->EnumerateDisplays([](DisplayConnection& display) { display.ReleaseRendering(); });
}

// False without a manager or a GL record, which includes running under Metal; the outputs are then
// untouched.
bool ZelkoReadMainDisplayPixelsGLES(int* width, int* height, std::vector<uint8_t>& pixels)
{
    DisplayManager* manager = DisplayManager::Existing();
    const ZelkoDisplaySurfaceGLES* surface = manager != nullptr ? manager->GetMainDisplay().GetSurface() : nullptr;
    return surface != nullptr && ReadSystemFramebufferGLES(*surface, width, height, pixels);
}

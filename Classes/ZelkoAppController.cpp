#include "Classes/ZelkoAppController.h"
#include "Classes/PlayObserver.h"
#include "Classes/RasterizerThreadAffinity.h"
#include "Classes/ShellCommandLine.h"
#include "Classes/ZelkoShellStartup.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/ZelkoViewController.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/Shell/ShellEventFile.h"
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Platform/Shell/MainThreadQueue.h"
#include "Platform/Shell/NotificationCenter.h"
#include "Platform/Shell/ShellGameControllers.h"
#include "Platform/Shell/ShellMotion.h"
#include "Platform/Shell/ShellScreens.h"
#include "PlatformDependent/dEviruVuzido/GameControllers.h"
#include "PlatformDependent/dEviruVuzido/Keyboard.h"
#include "PlatformDependent/dEviruVuzido/MotionSensors.h"
#include "PlatformDependent/dEviruVuzido/Notifications.h"
#include "PlatformDependent/dEviruVuzido/TouchInput.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/File/DamagedData.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "PlatformDependent/dEviruVuzido/GlesHelper.h"
#include "PlatformDependent/dEviruVuzido/MetalHelper.h"
#include "PlatformDependent/dEviruVuzido/ZelkoSurfaceInterface.h"
#include "Runtime/GfxDevice/DrawTrace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RealGfxDeviceOwnership.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/ShellHooks.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "PlatformDependent/dEviruVuzido/ZelkoShellRequests.h"
#include "Classes/Zelko/FullScreenMovie.h"
#include "Platform/Media/MediaAudioDevice.h"
#include "Platform/Media/MediaTimeSource.h"
#include "Platform/Shell/HeadlessClock.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
ZelkoAppController* s_AppController = nullptr;

// A display's resolved frame reaches the render plug-in delegate through this hook.
const RunBeforeMain s_FrameResolvedHookInstaller([] {
    GetShellHooks().frameResolved = [] {
        ZelkoAppController* controller = GetAppController();
        RenderPluginDelegate* delegate = controller != nullptr ? controller->GetRenderDelegate() : nullptr;
        if (delegate != nullptr && delegate->RespondsTo(kOnFrameResolved))
            delegate->OnFrameResolved();
    };
});

// A present is told what it is on the thread that asks for it.
const RunBeforeMain s_PresentTagSourceInstaller([] {
    SetZelkoPresentTagSource([] {
        const ZelkoAppController* controller = GetAppController();
        return controller != nullptr ? controller->TakePresentTag() : ZelkoPresentTag();
    });
});

// The life-cycle notification that follows the delegate's callback of the same event.
void PostLifeCycle(LifeCycleSelector selector)
{
    ZelkoPostAppControllerNotification(LifeCycleNotificationName(selector), {});
}
// The scripted events of the run; engine memory, so they go with the runtime's clean-up.
LazyStaticObject<ShellEventFile> s_ScriptedEvents(kMemManager, "Shell", "ScriptedEvents", false);

// The delegate's own lines go to standard output, in order with the engine's console lines; none
// under "-quiet".
void Say(const char* line)
{
    if (s_AppController != nullptr && s_AppController->GetOptions().quiet)
        return;
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

// A whole number of the option in [minimum, maximum]; false with the reason printed otherwise.
bool ReadWholeNumber(const char* name, long long minimum, long long maximum, const char* what, long long& out)
{
    if (!HasCommandLineOption(core::string(name)))
        return true;
    const core::string value = GetCommandLineOptionValue(core::string(name));
    // Digits only: strtoll alone would take blanks, a sign and trailing text.
    bool digits = !value.empty();
    for (size_t i = 0; i < value.size(); ++i)
        digits = digits && value[i] >= '0' && value[i] <= '9';
    if (!digits)
    {
        PrintfConsole("-%s '%s' is refused: not %s (a whole number from %lld to %lld)\n", name, value.c_str(), what, minimum, maximum);
        return false;
    }
    errno = 0;
    const long long number = strtoll(value.c_str(), nullptr, 10);
    if (errno == ERANGE || number < minimum || number > maximum)
    {
        PrintfConsole("-%s '%s' is refused: out of range (%lld to %lld)\n", name, value.c_str(), minimum, maximum);
        return false;
    }
    out = number;
    return true;
}

// The option's text into out (size bytes with the terminator); false with the reason printed for
// an empty or too long one.
bool ReadText(const char* name, const char* what, char* out, size_t size)
{
    if (!HasCommandLineOption(core::string(name)))
        return true;
    const core::string text = GetCommandLineOptionValue(core::string(name));
    if (text.empty())
    {
        PrintfConsole("-%s is refused: it names no %s\n", name, what);
        return false;
    }
    if (text.size() >= size)
    {
        PrintfConsole("-%s is refused: the %s's name is longer than %u bytes\n", name, what, unsigned(size - 1));
        return false;
    }
    memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

bool ReadPositiveNumber(const char* name, float maximum, float& out)
{
    if (!HasCommandLineOption(core::string(name)))
        return true;
    const core::string value = GetCommandLineOptionValue(core::string(name));
    char* end = nullptr;
    errno = 0;
    const float number = value.empty() ? 0.0f : strtof(value.c_str(), &end);
    if (value.empty() || errno == ERANGE || end == nullptr || *end != '\0' || value[0] == ' ' || !(number > 0.0f) || number > maximum)
    {
        PrintfConsole("-%s '%s' is refused: not a number above 0 and at most %g\n", name, value.c_str(), double(maximum));
        return false;
    }
    out = number;
    return true;
}

// Whether the file "-audio-record" names can be written, before the run it would record: false,
// with the reason printed, for a folder, a file that can't be written, or a folder that is missing
// or can't be written to make it in. Nothing is made here.
bool CanWriteFileAt(const char* option, const char* path)
{
    struct stat status;
    const char* reason = nullptr;
    char reasonText[256] = {};
    if (stat(path, &status) == 0)
    {
        if (S_ISDIR(status.st_mode))
            reason = "it is a folder";
        else if (access(path, W_OK) != 0)
            reason = strerror(errno);
    }
    else
    {
        const char* slash = strrchr(path, '/');
        const std::string folder = slash == nullptr ? std::string(".") : slash == path ? std::string("/") : std::string(path, slash);
        if (stat(folder.c_str(), &status) != 0)
        {
            snprintf(reasonText, sizeof(reasonText), "its folder '%s' cannot be reached: %s", folder.c_str(), strerror(errno));
            reason = reasonText;
        }
        else if (!S_ISDIR(status.st_mode))
        {
            snprintf(reasonText, sizeof(reasonText), "'%s' is not a folder", folder.c_str());
            reason = reasonText;
        }
        else if (access(folder.c_str(), W_OK | X_OK) != 0)
        {
            snprintf(reasonText, sizeof(reasonText), "its folder '%s' cannot be written: %s", folder.c_str(), strerror(errno));
            reason = reasonText;
        }
    }
    if (reason == nullptr)
        return true;
    PrintfConsole("-%s '%s' is refused: %s\n", option, path, reason);
    return false;
}

// "-quiet": the console keeps warnings, errors, assertions and exceptions.
int KeepWarningsAndErrors(int channel, const char*, va_list)
{
    return channel == kLogTypeError || channel == kLogTypeAssert || channel == kLogTypeWarning || channel == kLogTypeException ? 1 : 0;
}

// The tests' choice of API over the shell's selection (-1: the shell's).
int s_SelectedAPIForTests = -1;

// The engine's OpenGL ES rendering needs a master context of that major version: headless the
// shell makes it now (and keeps it for the device), windowed the window's context will be it.
bool CanCreateGLESContext(int api, bool windowed)
{
    return windowed || CanMakeMasterGLESContext(api == kZelkoApiOpenGLES2 ? 2 : 3);
}

// The window's context made current for the device, and released, on the calling thread.
bool MakeWindowContextCurrent(void* window)
{
    return static_cast<ShellWindow*>(window)->MakeCurrent();
}

void ReleaseWindowContext(void* window)
{
    static_cast<ShellWindow*>(window)->ReleaseCurrent();
}

// Whether the Metal layer made the shell's device.
bool CanCreateMetalDevice()
{
    return ZelkoCreateMetalDevice();
}

// A drawable written out as a captured frame.
bool WriteCapturedDrawable(void* capture, long long frame, int width, int height, uint8_t* bottomUpRows)
{
    return static_cast<const FrameCapture*>(capture)->WriteFrame(frame, width, height, bottomUpRows);
}
}

bool ReadShellOptions(ZelkoShellOptions& options)
{
    if (!ReadWholeNumber("frame-count", 0, LLONG_MAX, "a frame count", options.frameLimit))
    {
        return false;
    }
    long long width = options.screenWidth;
    long long height = options.screenHeight;
    if (!ReadWholeNumber("screen-width", 1, 16384, "a size in pixels", width) ||
        !ReadWholeNumber("screen-height", 1, 16384, "a size in pixels", height) ||
        !ReadPositiveNumber("screen-scale", 16.0f, options.screenScale) || !ReadPositiveNumber("screen-dpi", 10000.0f, options.screenDPI))
        return false;
    options.screenWidth = int(width);
    options.screenHeight = int(height);
    long long seed = -1;
    if (!ReadText("input-events", "file", options.inputEvents, sizeof(options.inputEvents)) ||
        !ReadText("state-hash", "file", options.stateHash, sizeof(options.stateHash)) ||
        !ReadText("scene", "scene", options.scene, sizeof(options.scene)) || !ReadWholeNumber("random-seed", 0, UINT32_MAX, "a seed", seed))
        return false;
    options.randomSeed = seed;
    options.playTrace = HasCommandLineOption(core::string("play-trace"));
    options.lightTrace = HasCommandLineOption(core::string("light-trace"));
    options.animationTrace = HasCommandLineOption(core::string("animation-trace"));
    options.window = HasCommandLineOption(core::string("window"));
    options.framePacing = !HasCommandLineOption(core::string("no-frame-pacing"));
    options.noGraphics = HasCommandLineOption(core::string("nographics"));
    options.metal = HasCommandLineOption(core::string("metal"));
    if (options.metal && options.window)
    {
        PrintfConsole("-metal is refused with -window: the Metal device draws into memory only\n");
        return false;
    }
    if (!ReadText("capture-frames", "folder", options.capture.folder, sizeof(options.capture.folder)))
        return false;
    if (HasCommandLineOption(core::string("capture-frame-list")))
    {
        const core::string list = GetCommandLineOptionValue(core::string("capture-frame-list"));
        if (!options.capture.IsOn())
        {
            PrintfConsole("-capture-frame-list is refused: it needs -capture-frames DIR\n");
            return false;
        }
        if (!options.capture.ReadFrameList(list.c_str()))
        {
            PrintfConsole("-capture-frame-list '%s' is refused: not a list of frame numbers (N[,N...], at most %d)\n", list.c_str(),
                          FrameCapture::kMaxListedFrames);
            return false;
        }
    }
    if (options.capture.IsOn() && options.noGraphics)
    {
        PrintfConsole("-capture-frames is refused: -nographics runs the null device, which draws no frame to capture\n");
        return false;
    }
    if (!ReadWholeNumber("quit-after-outcome", 0, 3600, "a number of seconds", options.quitAfterOutcome))
        return false;
    options.quiet = HasCommandLineOption(core::string("quiet"));
    if (options.quiet && HasCommandLineOption(core::string("verbose")))
    {
        PrintfConsole("-quiet is refused: -verbose asks for more lines, not fewer\n");
        return false;
    }
    options.drawCapturedOnly = HasCommandLineOption(core::string("draw-captured-only"));
    if (options.drawCapturedOnly && !options.capture.listed)
    {
        PrintfConsole("-draw-captured-only is refused: it needs -capture-frame-list N[,N...]\n");
        return false;
    }
    if (options.drawCapturedOnly && options.window)
    {
        PrintfConsole("-draw-captured-only is refused: a window shows every frame\n");
        return false;
    }
    char recordPath[4096] = {};
    if (!ReadText("audio-record", "file", recordPath, sizeof(recordPath)) || (recordPath[0] != '\0' && !CanWriteFileAt("audio-record", recordPath)))
        return false;
    if (!ReadText("draw-trace", "file", options.drawTrace, sizeof(options.drawTrace)) ||
        (options.drawTrace[0] != '\0' && !CanWriteFileAt("draw-trace", options.drawTrace)))
        return false;
    if (HasCommandLineOption(core::string("audio-output")))
    {
        const core::string output = GetCommandLineOptionValue(core::string("audio-output"));
        if (output != "silent" && output != "device")
        {
            PrintfConsole("-audio-output '%s' is refused: not an output (silent or device)\n", output.c_str());
            return false;
        }
    }
    // Windowed runs play on the machine's audio device unless "audio-output" says otherwise.
    AudioManager::SetDeviceOutputByDefault(options.window);
    // So do the tracks of movies and clips that no engine audio takes; headless they are dropped.
    const bool deviceOutput = HasCommandLineOption(core::string("audio-output"))
                                  ? GetCommandLineOptionValue(core::string("audio-output")) == "device"
                                  : options.window;
    mediasw::SetMediaDirectAudioOutput(deviceOutput);
    // The capture folder is made last, so a refused option leaves nothing behind.
    return !options.capture.IsOn() || MakeCaptureFolder(options.capture.folder);
}

ZelkoAppController::ZelkoAppController(const ZelkoShellOptions& options)
    : m_Options(options)
{
    s_AppController = this;
}

ZelkoAppController::~ZelkoAppController()
{
    if (s_AppController == this)
        s_AppController = nullptr;
}

ZelkoAppController* GetAppController()
{
    return s_AppController;
}

// ---- Life cycle ----

bool ZelkoAppController::ApplicationWillFinishLaunching()
{
    return true;
}

bool ZelkoAppController::ApplicationDidFinishLaunching(const ShellNotification* launchNotification)
{
    Say("-> applicationDidFinishLaunching()");
    if (launchNotification != nullptr)
        ZelkoQueueLocalNotification(*launchNotification);
    // The headless screen, as the shell reports it before the engine asks: the main view covers it
    // in the orientation its aspect has.
    ZelkoSetScreenOwnDPI(m_Options.screenDPI);
    ShellScreen& screen = ShellScreens::Main();
    screen.scale = m_Options.screenScale;
    screen.dpi = m_Options.screenDPI;
    screen.width = float(m_Options.screenWidth) / m_Options.screenScale;
    screen.height = float(m_Options.screenHeight) / m_Options.screenScale;
    GetShellMainView().contentScaleFactor = m_Options.screenScale;
    m_ViewOrientation = m_Options.screenWidth > m_Options.screenHeight ? 3 : 1;
    m_CurOrientation = m_ViewOrientation;
    m_DeviceOrientation = m_ViewOrientation;
    LayoutMainView(screen.width, screen.height);
    m_ShouldRecreateView = false;
    ZelkoInitPlayerNoGraphics(ZelkoGetBundlePath());
    SelectRenderingAPI();
    if (m_Options.window && !CreateWindow())
    {
        PrintfConsole("   %s\n", "window intialization failed");
        ZelkoShutdown();
        exit(1);
    }
    const char* statusBarAppearance = GetApplicationProperty("UIViewControllerBasedStatusBarAppearance");
    if (statusBarAppearance != nullptr && strcmp(statusBarAppearance, "false") == 0)
        Say("\nSetting UIViewControllerBasedStatusBarAppearance to NO is no longer supported.\nApple actively discourages that, and all "
            "application-wide methods of changing status bar appearance are deprecated\n");
    // The launch screen covers the window until the first engine frame.
    ShowSplashScreen(m_Window.IsCreated() ? &m_Window : nullptr);
    const char* indicatorStyle = GetApplicationProperty("Zelko_LoadingActivityIndicatorStyle");
    ShowActivityIndicator(indicatorStyle != nullptr ? atoi(indicatorStyle) : -1);
    PreStartZelko();
    KeyboardDelegate::Initialize();
    PostLifeCycle(kDidFinishLaunching);
    return true;
}

void ZelkoAppController::ApplicationDidBecomeActive()
{
    Say("-> applicationDidBecomeActive()");
    if (m_EngineReady)
    {
        if (ZelkoIsPaused() && !m_PausedAtResign)
        {
            ZelkoWillResume();
            ZelkoPause(0);
        }
        if (m_PausedAtResign && IsFullScreenMoviePlaying())
            TryResumeFullScreenMovie();
        ZelkoSetPlayerFocus(1);
    }
    else if (!m_StartScheduled)
    {
        // The start runs on the next turn of the run loop, after this callback returned.
        m_StartScheduled = true;
        PostToMainThread([this]() { StartZelko(); });
    }
    m_Inactive = false;
    PostLifeCycle(kDidBecomeActive);
}

void ZelkoAppController::ApplicationWillResignActive()
{
    Say("-> applicationWillResignActive()");
    if (m_EngineReady)
    {
        ZelkoSetPlayerFocus(0);
        m_PausedAtResign = ZelkoIsPaused() != 0;
        if (!m_PausedAtResign && unsigned(ZelkoGetAppInBackgroundBehavior()) < 2)
        {
            // One more frame, in which the scripts receive the pause message, then the pause.
            ZelkoWillPause();
            Repaint();
            ZelkoPause(1);
        }
    }
    m_Inactive = true;
    PostLifeCycle(kWillResignActive);
}

void ZelkoAppController::ApplicationDidEnterBackground()
{
    Say("-> applicationDidEnterBackground()");
    PostLifeCycle(kDidEnterBackground);
}

void ZelkoAppController::ApplicationWillEnterForeground()
{
    Say("-> applicationWillEnterForeground()");
    PostLifeCycle(kWillEnterForeground);
}

void ZelkoAppController::ApplicationDidReceiveMemoryWarning()
{
    Say("WARNING -> applicationDidReceiveMemoryWarning()");
    ZelkoLowMemory();
}

void ZelkoAppController::ApplicationWillTerminate()
{
    Say("-> applicationWillTerminate()");
    // Nothing queued for the main thread outlives the engine it would call.
    ClearMainThreadQueue();
    ZelkoStopSensors();
    m_Window.CloseControllers();
    // Posted before the engine goes: the notification centre goes with the runtime's clean-up.
    PostLifeCycle(kWillTerminate);
    // A master context no device took over goes now; a device takes its contexts with it.
    if (!IsGfxDevice())
        ZelkoDestroyGLESContexts();
    // The last captured drawables' frames were committed: they are written before the device goes.
    if (GetSelectedRenderingAPI() == kZelkoApiMetal)
    {
        if (IsGfxDevice())
            GetRealGfxDevice().FinishRendering();
        m_CapturedFrames += ZelkoWriteDrawableCapturesMTL(&WriteCapturedDrawable, &m_Options.capture);
    }
    ZelkoShutdown();
    ZelkoReleaseMetalDevice();
    CloseDrawTrace();
}

void ZelkoAppController::ApplicationDidReceiveLocalNotification(const ShellNotification& notification)
{
    ZelkoPostAppControllerNotification("kZelkoDidReceiveLocalNotification", notification.userInfo);
    ZelkoQueueLocalNotification(notification);
}

bool ZelkoAppController::ApplicationOpenURL(const char* url, const char* sourceApplication, const char* annotation)
{
    ShellNotification notification;
    notification.name = "kZelkoOnOpenURL";
    notification.object = this;
    if (url != nullptr)
        notification.userInfo["url"] = url;
    if (sourceApplication != nullptr)
        notification.userInfo["sourceApplication"] = sourceApplication;
    if (annotation != nullptr)
        notification.userInfo["annotation"] = annotation;
    NotificationCenter::Default().Post(notification);
    return true;
}

bool ZelkoAppController::CreateWindow()
{
    const int api = GetSelectedRenderingAPI();
    const int glesMajor = api == kZelkoApiOpenGLES2 ? 2 : api == kZelkoApiOpenGLES3 ? 3 : 0;
    if (!m_Window.Create(m_Options.screenWidth, m_Options.screenHeight, glesMajor))
        return false;
    ZelkoSetScreenOwnDPI(m_Window.GetDPI(m_Options.screenDPI));
    m_Window.SetInputHandler(&ZelkoDeliverTouchBatch, m_Options.screenScale);
    if (m_Window.HasGLESContext())
    {
        ShellWindowGLESContext context;
        context.makeCurrent = &MakeWindowContextCurrent;
        context.releaseCurrent = &ReleaseWindowContext;
        context.window = &m_Window;
        ZelkoSetWindowGLESContext(context);
    }
    m_Window.SetTextHandler(&ZelkoKeyboardTypeText);
    m_Window.SetKeyHandler(&ZelkoDeliverKey);
    return true;
}

void ZelkoAppController::StartZelko()
{
    if (m_EngineReady)
    {
        AssertString("[ZelkoAppController startZelko:] called after Zelko has been initialized");
        return;
    }
    // Headless (and in a window whose frames are captured), the launch screen's time runs on the
    // virtual clock as the frames do, and loads end in the frame after their request whatever the
    // loading thread's speed: a run is the same frame for frame.
    const bool virtualTime = KeepsVirtualTime();
    if (virtualTime)
        GetPreloadManager().SetSettling(true);
    ZelkoInitPlayerGraphics();
    // The time manager exists only from the graphics start-up on, and the launch screen began on
    // the real clock there: it begins again on the virtual one.
    if (virtualTime)
    {
        InstallHeadlessClock();
        if (IsSplashScreenEnabled())
            BeginSplashScreen();
    }
    DisplayManager::Instance().UpdateDisplayListCacheInZelko();
    if (m_Options.randomSeed >= 0)
    {
        GetScriptingRand().SetSeed(uint32_t(m_Options.randomSeed));
        // Automatic particle seeds repeat from run to run too.
        if (ParticleSystemManager* particles = GetParticleSystemManagerPtr())
            particles->SeedRandom(uint32_t(m_Options.randomSeed));
    }
    ZelkoLoadFirstScene();
    ShowGameUI();
    CreateDisplayLink();
    ZelkoSetPlayerFocus(1);
}

void ZelkoAppController::ShowGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    m_EngineReady = true;
    m_PresentSuppressed = true;
    if (!ZelkoIsPaused())
        ZelkoDrawFrame();
    m_PresentSuppressed = false;
    Repaint();
}

// ---- Rendering ----

void ZelkoAppController::SelectRenderingAPI()
{
    if (m_RenderingAPI >= 0)
    {
        AssertString("[ZelkoAppController selectRenderingApi] called twice");
        return;
    }
    m_RenderingAPI = kZelkoApiNone;
    if (m_Options.noGraphics)
        return;
    int wanted[4] = {};
    int count = ZelkoGetRenderingAPIs(3, wanted);
    // Metal is tried only when asked for, and then first.
    if (m_Options.metal)
    {
        if (!CanCreateMetalDevice())
            PrintfConsole("-metal: the Metal layer made no device; the OpenGL ES device runs\n");
        for (int i = count; i > 0; --i)
            wanted[i] = wanted[i - 1];
        wanted[0] = kZelkoApiMetal;
        ++count;
    }
    for (int i = 0; i < count; ++i)
    {
        const int api = wanted[i];
        if ((api == kZelkoApiOpenGLES2 || api == kZelkoApiOpenGLES3) && CanCreateGLESContext(api, m_Options.window))
        {
            m_RenderingAPI = api;
            return;
        }
        if (api == kZelkoApiMetal && m_Options.metal && CanCreateMetalDevice())
        {
            m_RenderingAPI = api;
            return;
        }
    }
}

int ZelkoAppController::GetRenderingAPI() const
{
    if (m_RenderingAPI < 0)
    {
        AssertString("[ZelkoAppController renderingAPI] called before [ZelkoAppController selectRenderingApi]");
        return kZelkoApiNone;
    }
    return m_RenderingAPI;
}

void ZelkoAppController::CreateDisplayLink()
{
    m_DisplayLink.emplace(&OnDisplayLink, this);
    m_DisplayLink->SetFramePacing(m_Options.framePacing);
    if (!KeepsVirtualTime())
        m_DisplayLink->SetRealTimeDisplay(m_Window.GetRefreshRate());
    if (!m_DisplayLink->IsRealTime())
        InstallHeadlessClock();
    CallbackFramerateChange(-1);
    m_RunLoop.SetDisplayLink(&*m_DisplayLink);
}

void ZelkoAppController::DestroyDisplayLink()
{
    // The link may be firing now, so it is only detached: no tick follows.
    m_RunLoop.SetDisplayLink(nullptr);
}

void ZelkoAppController::OnDisplayLink(void* target)
{
    static_cast<ZelkoAppController*>(target)->RepaintDisplayLink();
}

void ZelkoAppController::RepaintDisplayLink()
{
    DisplayLink* link = GetDisplayLink();
    if (link != nullptr)
        link->SetPaused(true);
    // Movies play on the shell's frame clock where the shell keeps virtual time, so runs reproduce.
    if (KeepsVirtualTime())
    {
        if (!m_MediaClock)
            mediasw::SetMediaTimeSource(m_MediaClock = std::make_shared<mediasw::ManualMediaTimeSource>());
        m_MediaClock->Set(GetHeadlessClockTime());
        SyncFullScreenMovieClock();
    }
    if (!m_Inactive)
    {
        m_InDisplayLinkTick = true;
        // A device that presents before the next update shows a frame's picture in the next tick,
        // so the tick before a captured one draws too.
        const long long tick = m_RunLoop.GetTickCount();
        SetDrawTraceFrame(tick);
        GetPlayerLoopFrameFlags().drawingSkipped =
            m_Options.drawCapturedOnly && !m_Options.capture.Wants(tick) && !m_Options.capture.Wants(tick + 1);
        Repaint();
        GetPlayerLoopFrameFlags().drawingSkipped = false;
        m_InDisplayLinkTick = false;
        ProcessTouchEvents();
    }
    if (link != nullptr)
        link->SetPaused(false);
}

void ZelkoAppController::Repaint()
{
    CheckOrientationRequest();
    RecreateRenderingSurfaceIfNeeded();
    ZelkoProcessPendingShellRequests();
    if (!ZelkoIsPaused())
        ZelkoDrawFrame();
    else if (IsFullScreenMoviePlaying() && GetSelectedRenderingAPI() != kZelkoApiMetal)
    {
        // Under Metal the screen keeps the paused frame; without graphics nothing is drawn.
        if (KeepsVirtualTime() && IsGLESDeviceRunning())
            WaitForFullScreenMoviePicture(10.0);
        CallbackPresent();
    }
}

void ZelkoAppController::CallbackGfxInited()
{
    m_GraphicsInited = true;
    const int api = GetSelectedRenderingAPI();
    if ((api == kZelkoApiOpenGLES2 || api == kZelkoApiOpenGLES3) && IsGLESDeviceRunning())
    {
        const RealGfxDeviceOwnership owner;
        InitRenderingGLES(api);
        // The context now exists, and with it the rasterizer's threads.
        if (ZelkoShellChoseRasterizerThreads())
            PinRasterizerThreads();
    }
    if (api == kZelkoApiMetal)
    {
        // Metal always multisamples.
        GLESSurfaceCapabilities capabilities = GetSurfaceCapabilitiesGLES();
        capabilities.msaaAvailable = true;
        SetSurfaceCapabilitiesGLES(capabilities);
    }
    ShouldAttachRenderDelegate();
    ZelkoDisplaySurfaceBase* surface = ZelkoGetMainDisplaySurface();
    if (m_RenderDelegate != nullptr)
        m_RenderDelegate->MainDisplayInited(surface);
    RecreateRenderingSurface();
    surface->engineReady = 1;
}

void ZelkoAppController::RecreateRenderingSurface()
{
    if (!m_GraphicsInited)
    {
        m_ShouldRecreateView = false;
        return;
    }
    RenderingSurfaceParams params;
    params.msaaSampleCount = ZelkoGetAntiAliasingSamples(0);
    ZelkoGetRequestedRenderingSize(&params.renderW, &params.renderH);
    params.srgb = ZelkoIsLinearColorSpace();
    params.wideColor = ZelkoUsesWideColorGamut();
    params.metalFramebufferOnly = ZelkoGetMetalFramebufferOnly();
    params.disableDepthAndStencil = ZelkoGetDisableDepthAndStencilBuffers();
    params.useCVTextureCache = 0;
    if (m_RenderDelegate != nullptr && m_RenderDelegate->RespondsTo(kOnBeforeMainDisplaySurfaceRecreate))
        m_RenderDelegate->OnBeforeMainDisplaySurfaceRecreate(&params);
    const ZelkoDisplaySurfaceBase* surface = ZelkoGetMainDisplaySurface();
    {
        // The surfaces are built with the device's context: on the thread that holds it.
        const RealGfxDeviceOwnership owner;
        ZelkoRecreateMainDisplaySurface(params);
        surface = ZelkoGetMainDisplaySurface();
        ZelkoRecreateRenderingSurface(surface->renderColorBuffer, surface->renderDepthBuffer);
    }
    // Without surfaces (no device) the engine still renders at the size it asked for.
    if (surface->renderColorBuffer == nullptr)
        ZelkoSetRenderingSize(int(surface->targetW), int(surface->targetH));
    if (m_RenderDelegate != nullptr && m_RenderDelegate->RespondsTo(kOnAfterMainDisplaySurfaceRecreate))
        m_RenderDelegate->OnAfterMainDisplaySurfaceRecreate();
    if (m_EngineReady)
    {
        m_PresentSuppressed = true;
        if (!ZelkoIsPaused())
        {
            ZelkoDrawFrame();
            if (m_ViewIsRotating)
                ZelkoDrawFrame();
        }
        m_PresentSuppressed = false;
    }
    m_ShouldRecreateView = false;
}

void ZelkoAppController::RecreateRenderingSurfaceIfNeeded()
{
    int width = 0;
    int height = 0;
    ZelkoGetRequestedRenderingSize(&width, &height);
    const int samples = ZelkoGetAntiAliasingSamples(0);
    const ZelkoDisplaySurfaceBase* surface = ZelkoGetMainDisplaySurface();
    const bool same = !m_ShouldRecreateView && int(surface->targetW) == width && int(surface->targetH) == height &&
                      surface->disableDepthAndStencil == ZelkoGetDisableDepthAndStencilBuffers() &&
                      (!GetSurfaceCapabilitiesGLES().msaaAvailable || surface->msaaSamples == samples) &&
                      surface->srgb == ZelkoIsLinearColorSpace() && surface->wideColor == ZelkoUsesWideColorGamut();
    if (!same)
        RecreateRenderingSurface();
}

// ---- The main view ----

void ZelkoAppController::LayoutMainView(float width, float height)
{
    ShellView& view = GetShellMainView();
    view.width = width;
    view.height = height;
    if (m_SurfaceSize[0] != width || m_SurfaceSize[1] != height)
        m_ShouldRecreateView = true;
    OnUpdateSurfaceSize(width, height);
}

void ZelkoAppController::OnUpdateSurfaceSize(float width, float height)
{
    m_SurfaceSize[0] = width;
    m_SurfaceSize[1] = height;
    const float scale = GetShellMainView().contentScaleFactor;
    // Rounded: a scale that does not divide the pixels leaves a product just below the whole number.
    const unsigned pixelsW = unsigned(width * scale + 0.5f);
    const unsigned pixelsH = unsigned(height * scale + 0.5f);
    m_ViewOrientation = ZelkoSetScreenSize(int(pixelsW), int(pixelsH), m_ViewOrientation);
    // The view has no insets: the safe area is the whole view, origin bottom left.
    ZelkoSetSafeArea(0.0f, 0.0f, width * scale, height * scale);
}

void ZelkoAppController::WillRotateToOrientation(int to, int from)
{
    const int target = ClampOrientation(to);
    if (from == 0)
        m_ViewOrientation = target;
    else
        m_ViewOrientation = OrientationAfterTransform(m_ViewOrientation, TransformBetweenOrientations(ClampOrientation(from), target));
    m_ViewIsRotating = true;
}

void ZelkoAppController::DidRotate()
{
    if (m_ShouldRecreateView)
        RecreateRenderingSurface();
    m_ViewIsRotating = false;
}

// ---- View controllers and orientation ----

ZelkoViewController* ZelkoAppController::CreateRootViewController()
{
    if (ZelkoIsAutorotationRequested())
    {
        if (m_ViewControllerForOrientation[0] == nullptr)
            m_ViewControllerForOrientation[0] = &m_ViewControllers[0];
        return m_ViewControllerForOrientation[0];
    }
    return CreateRootViewControllerForOrientation(ClampOrientation(ZelkoGetRequestedOrientation()));
}

ZelkoViewController* ZelkoAppController::CreateRootViewControllerForOrientation(int orientation)
{
    if (orientation < 1 || orientation > 4)
    {
        AssertString(orientation == 0 ? "Bad UIInterfaceOrientation provided" : "bad UIInterfaceOrientation provided");
        return nullptr;
    }
    if (m_ViewControllerForOrientation[orientation] == nullptr)
        m_ViewControllerForOrientation[orientation] = &m_ViewControllers[orientation + 1];
    return m_ViewControllerForOrientation[orientation];
}

ZelkoViewController* ZelkoAppController::CreateSecondaryAutorotatingViewController()
{
    if (m_SecondaryAutorotatingViewController == nullptr)
        m_SecondaryAutorotatingViewController = &m_ViewControllers[m_ViewControllerForOrientation[0] == &m_ViewControllers[1] ? 0 : 1];
    std::swap(m_SecondaryAutorotatingViewController, m_ViewControllerForOrientation[0]);
    return m_ViewControllerForOrientation[0];
}

int ZelkoAppController::ControllerOrientation(const ZelkoViewController* controller) const
{
    if (controller != nullptr && !controller->IsAutorotating())
        return controller->GetFixedOrientation();
    return ClampOrientation(m_CurOrientation);
}

void ZelkoAppController::TransitionToViewController(ZelkoViewController* controller)
{
    if (controller == nullptr)
        return;
    m_RootController = controller;
    ++m_RootTransitions;
    // The window lays the view out in the controller's orientation; a fixed controller then
    // appears in its own orientation.
    const int orientation = ControllerOrientation(controller);
    float width = GetShellMainView().width;
    float height = GetShellMainView().height;
    OrientSizeTo(orientation, width, height);
    LayoutMainView(width, height);
    if (!controller->IsAutorotating())
        UpdateAppOrientation(orientation);
}

void ZelkoAppController::CheckOrientationRequest()
{
    if (!ZelkoHasOrientationRequest())
        return;
    if (ZelkoIsAutorotationRequested())
    {
        if (m_RootController != nullptr && m_RootController == m_ViewControllerForOrientation[0])
            ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
        else
        {
            TransitionToViewController(CreateRootViewController());
            AttemptRotationToDeviceOrientation();
        }
    }
    else
        OrientInterface(ClampOrientation(ZelkoGetRequestedOrientation()));
    ZelkoClearOrientationRequest();
}

void ZelkoAppController::OrientInterface(int orientation)
{
    const bool rootAutorotates = m_RootController != nullptr && m_RootController->IsAutorotating();
    if (orientation == m_CurOrientation && !rootAutorotates && m_RootController != nullptr)
        return;
    if (m_EngineReady)
        ZelkoFinishRendering();
    KeyboardDelegate::StartReorientation();
    const int old = m_CurOrientation;
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(CreateRootViewControllerForOrientation(orientation));
    InterfaceDidChangeOrientationFrom(old);
    KeyboardDelegate::FinishReorientation();
}

void ZelkoAppController::ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded()
{
    if (!ZelkoIsAutorotationRequested())
        return;
    if ((EnabledOrientationMask() & (1u << ClampOrientation(m_CurOrientation))) != 0)
        AttemptRotationToDeviceOrientation();
    else
        TransitionToViewController(CreateSecondaryAutorotatingViewController());
}

void ZelkoAppController::UpdateAppOrientation(int orientation)
{
    m_CurOrientation = orientation;
    WillRotateToOrientation(orientation, 0);
    DidRotate();
}

void ZelkoAppController::InterfaceWillChangeOrientationTo(int orientation)
{
    const int old = m_CurOrientation;
    m_CurOrientation = orientation;
    WillRotateToOrientation(orientation, old);
}

void ZelkoAppController::InterfaceDidChangeOrientationFrom(int)
{
    DidRotate();
}

void ZelkoAppController::DeviceDidRotate(int orientation)
{
    m_DeviceOrientation = ClampOrientation(orientation);
    AttemptRotationToDeviceOrientation();
}

void ZelkoAppController::AttemptRotationToDeviceOrientation()
{
    ++m_RotationAttempts;
    ZelkoViewController* root = m_RootController;
    if (root == nullptr || !root->IsAutorotating() || m_DeviceOrientation == m_CurOrientation)
        return;
    if (!root->SupportsOrientation(m_DeviceOrientation))
        return;
    ViewWillTransition(m_CurOrientation, m_DeviceOrientation);
}

void ZelkoAppController::ViewWillTransition(int from, int to)
{
    // The transition's target transform is the rotation between the two orientations.
    const int target = OrientationAfterTransform(ControllerOrientation(m_RootController), TransformBetweenOrientations(ClampOrientation(from), to));
    if (m_RootController == nullptr || !m_RootController->SupportsOrientation(ClampOrientation(target)))
        return;
    KeyboardDelegate::StartReorientation();
    InterfaceWillChangeOrientationTo(ClampOrientation(target));
    float width = GetShellMainView().width;
    float height = GetShellMainView().height;
    RotatedBoundsSize(from, target, width, height);
    LayoutMainView(width, height);
    InterfaceDidChangeOrientationFrom(ClampOrientation(from));
    KeyboardDelegate::FinishReorientation();
}

ZelkoPresentTag ZelkoAppController::TakePresentTag() const
{
    // The frames the display link draws carry the event file's numbers; the start's own frames
    // come before its first one and have none.
    ZelkoPresentTag tag;
    tag.frame = m_InDisplayLinkTick ? m_RunLoop.GetTickCount() : -1;
    tag.suppressed = m_PresentSuppressed || m_Inactive;
    tag.given = true;
    return tag;
}

void ZelkoAppController::CallbackPresent(const ZelkoPresentRecord* record)
{
    // Runs on the thread that makes the present (the render worker in the threaded modes): what
    // the present is was said on the main thread when it was asked for and travels in its record.
    // A device that hands no record presents on the main thread, where the shell answers now.
    const ZelkoPresentTag tag = record != nullptr && record->tag.given ? record->tag : TakePresentTag();
    if (tag.suppressed)
        return;
    if (record != nullptr)
        m_LastPresentRecord = *record;
    const bool metal = GetSelectedRenderingAPI() == kZelkoApiMetal;
    // A Metal drawable is written once its frame's command buffer completed: the ones of earlier
    // frames are due now (their buffers were committed).
    if (metal)
        m_CapturedFrames += ZelkoWriteDrawableCapturesMTL(&WriteCapturedDrawable, &m_Options.capture);
    // Each display resolves and copies its frame onto its screen (the plug-in hears of the
    // resolved frame on the way).
    DisplayManager::Instance().Present();
    // A movie shows over the paused engine's frame.
    if (!metal && IsFullScreenMoviePlaying())
        DrawFullScreenMovieGLES();
    ++m_Presents;
    const long long frame = tag.frame;
    if (frame >= 0 && m_Options.capture.Wants(frame) && metal)
        ZelkoCaptureMainDrawableMTL(frame);
    else if (frame >= 0 && m_Options.capture.Wants(frame))
    {
        // The screen is what the main display's system framebuffer holds after the present.
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;
        if (ZelkoReadMainDisplayPixelsGLES(&width, &height, pixels) && m_Options.capture.WriteFrame(frame, width, height, pixels.data()))
            ++m_CapturedFrames;
    }
    m_Window.Present();
}

void ZelkoAppController::CallbackFramerateChange(int framesPerSecond)
{
    const int maximum = m_DisplayLink.has_value() ? m_DisplayLink->GetMaximumFramesPerSecond() : DisplayLink::kHeadlessRefreshRate;
    if (framesPerSecond <= 0)
        framesPerSecond = ZelkoGetTargetFrameRate();
    m_TouchPump = framesPerSecond >= maximum && ZelkoGetCPUCount() > 1;
    if (m_DisplayLink.has_value())
        m_DisplayLink->SetPreferredFramesPerSecond(framesPerSecond < maximum ? framesPerSecond : maximum);
}

bool ZelkoAppController::IsPaused() const
{
    return ZelkoIsPaused() != 0;
}

void ZelkoAppController::SetPaused(bool paused)
{
    ZelkoPause(paused ? 1 : 0);
}

// ---- Run loop ----

void ZelkoAppController::OnTurn(void* target, long long tick)
{
    ZelkoAppController& controller = *static_cast<ZelkoAppController*>(target);
    const int requests = TakeShellControlRequests();
    if (controller.m_Window.IsCreated())
        controller.ApplyWindowRequests(controller.m_Window.PollRequests());
    if (controller.m_Terminated)
        return;
    if (GetDamagedDataReadCount() != controller.m_DamagedReadsAtStart)
    {
        // Objects read from damaged data hold zeros where their bytes were: playing on would run
        // the scripts over them. The lines above name the objects and their files.
        PrintfConsole("The player stops: its data is damaged (the lines above name the files). Build the data again.\n");
        controller.m_ExitCode = 1;
        controller.m_RunLoop.Stop();
        return;
    }
    if (controller.m_SceneRefused)
    {
        controller.m_ExitCode = 2;
        controller.m_RunLoop.Stop();
        return;
    }
    if (const PlayObserver* observer = GetPlayObserver(); observer != nullptr && observer->OutcomeWaitOver())
    {
        controller.m_RunLoop.Stop();
        return;
    }
    if ((requests & kShellQuitRequested) != 0 && ZelkoRequestQuit())
    {
        controller.m_Terminated = true;
        controller.m_RunLoop.Stop();
        return;
    }
    if ((requests & kShellResignRequested) != 0)
        controller.ApplicationWillResignActive();
    if ((requests & kShellActivateRequested) != 0)
        controller.ApplicationDidBecomeActive();
    ShellEventFile* events = s_ScriptedEvents.Get();
    if (events != nullptr)
    {
        for (const ShellEvent& event : events->TakeDue(tick))
        {
            controller.ApplyEvent(event);
            if (controller.m_TerminateRequested)
                return;
        }
    }
    if (controller.m_Window.IsCreated())
    {
        if (const ScreenManager* screens = GetScreenManagerPtr())
            controller.m_Window.SetInterfaceOrientation(screens->GetScreenOrientation());
        controller.m_Window.UpdateMotionSensors();
    }
    // The frame's accelerometer sample, stamped with the frame's time.
    ShellMotionSource::Get().Tick(GetShellInputTime());
}

void ZelkoAppController::ApplyWindowRequests(int requests)
{
    if ((requests & ShellWindow::kQuit) != 0 && ZelkoRequestQuit())
    {
        m_Terminated = true;
        m_RunLoop.Stop();
        return;
    }
    if ((requests & ShellWindow::kResign) != 0)
        ApplicationWillResignActive();
    if ((requests & ShellWindow::kEnterBackground) != 0)
        ApplicationDidEnterBackground();
    if ((requests & ShellWindow::kEnterForeground) != 0)
        ApplicationWillEnterForeground();
    if ((requests & ShellWindow::kActivate) != 0)
        ApplicationDidBecomeActive();
    if ((requests & ShellWindow::kLowMemory) != 0)
        ApplicationDidReceiveMemoryWarning();
    if ((requests & ShellWindow::kResized) != 0)
    {
        // Points are the window's pixels over the screen's scale, as the view was made.
        int width = 0;
        int height = 0;
        m_Window.GetSize(width, height);
        if (width > 0 && height > 0)
            LayoutMainView(float(width) / m_Options.screenScale, float(height) / m_Options.screenScale);
    }
}

void ZelkoAppController::ApplyEvent(const ShellEvent& event)
{
    switch (event.verb)
    {
        case ShellEvent::kResign:
            ApplicationWillResignActive();
            break;
        case ShellEvent::kActivate:
            ApplicationDidBecomeActive();
            break;
        case ShellEvent::kBackground:
            ApplicationDidEnterBackground();
            break;
        case ShellEvent::kForeground:
            ApplicationWillEnterForeground();
            break;
        case ShellEvent::kMemoryWarning:
            ApplicationDidReceiveMemoryWarning();
            break;
        case ShellEvent::kTerminate:
            // Terminated once the run loop has let go of the turn's state.
            m_TerminateRequested = true;
            m_RunLoop.Stop();
            break;
        case ShellEvent::kOpenURL:
            ApplicationOpenURL(event.argument.c_str(), nullptr, nullptr);
            break;
        case ShellEvent::kTouch:
            // A movie's view is over the engine's: its touches are the movie's.
            if (IsFullScreenMoviePlaying())
            {
                if (event.phase == 0)
                    FullScreenMovieTouchBegan();
                break;
            }
            ApplyInputEvent(event);
            break;
        case ShellEvent::kTilt:
        case ShellEvent::kShake:
        case ShellEvent::kPad:
            ApplyInputEvent(event);
            break;
        case ShellEvent::kMovie:
        {
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            ZelkoPlayFullScreenMovie(event.argument.c_str(), black, 0, 1, event.pressed);
            break;
        }
        case ShellEvent::kText:
            ZelkoKeyboardTypeText(event.argument.c_str(), -1);
            break;
        case ShellEvent::kKey:
            ZelkoKeyboardTypeText(nullptr, int(event.count));
            break;
        case ShellEvent::kLocalNotification:
            ApplicationDidReceiveLocalNotification(MakeLocalNotification(event.argument));
            break;
        case ShellEvent::kOrientation:
            DeviceDidRotate(int(event.count));
            break;
        case ShellEvent::kResize:
            // Headless the view takes the size; windowed the window does and its layout follows.
            if (m_Window.IsCreated())
                m_Window.SetSize(int(event.values[0] * m_Options.screenScale), int(event.values[1] * m_Options.screenScale));
            else
                LayoutMainView(float(event.values[0]), float(event.values[1]));
            break;
    }
}

void ZelkoDeliverKey(const char* keyName, bool pressed)
{
    ZelkoSetKeyState(ZelkoKeyCodeForName(keyName), pressed);
}

void ZelkoDeliverTouchBatch(int phase, const ShellTouchSet& changed, const ShellTouchSet& all)
{
    switch (phase)
    {
        case kShellTouchBegan:
            ZelkoTouchesBegan(changed, all);
            break;
        case kShellTouchEnded:
            ZelkoTouchesEnded(changed, all);
            break;
        case kShellTouchCancelled:
            ZelkoTouchesCancelled(changed, all);
            break;
        default:
            ZelkoTouchesMoved(changed, all);
            break;
    }
}

void ZelkoAppController::ApplyInputEvent(const ShellEvent& event)
{
    ShellGameControllers& pads = ShellGameControllers::Get();
    switch (event.verb)
    {
        case ShellEvent::kTouch:
        {
            const ShellTouchSource::Batch& batch = GetScriptedTouchSource().Apply(event.touchId, event.phase, float(event.values[0]),
                                                                           float(event.values[1]), event.taps, GetShellInputTime());
            ZelkoDeliverTouchBatch(event.phase, batch.changed, batch.all);
            break;
        }
        case ShellEvent::kTilt:
            ShellMotionSource::Get().SetTilt(event.values[0], event.values[1], event.values[2]);
            break;
        case ShellEvent::kShake:
            ShellMotionSource::Get().Shake(int(event.count), event.values[0]);
            break;
        case ShellEvent::kPad:
            switch (event.padAction)
            {
                case ShellEvent::kPadConnect:
                    pads.Connect(event.pad, event.name.c_str(), false);
                    break;
                case ShellEvent::kPadDisconnect:
                    pads.Disconnect(event.pad);
                    break;
                case ShellEvent::kPadButton:
                    if (!pads.SetButton(event.pad, event.name.c_str(), event.pressed, float(event.values[0])))
                        ErrorString(Format("Event line %d: no connected pad %d has an element '%s'", event.line, event.pad, event.name.c_str()).c_str());
                    break;
                case ShellEvent::kPadStick:
                    pads.SetStick(event.pad, event.stick, float(event.values[0]), float(event.values[1]));
                    break;
                case ShellEvent::kPadGravity:
                    pads.SetGravity(event.pad, float(event.values[0]), float(event.values[1]), float(event.values[2]));
                    break;
                case ShellEvent::kPadPause:
                    pads.PressPause(event.pad);
                    break;
            }
            break;
        default:
            break;
    }
}

int ZelkoAppController::Run()
{
    const int refused = Launch();
    if (refused != 0)
        return refused;
    RunUntilTick(m_Options.frameLimit);
    return Finish();
}

int ZelkoAppController::Launch()
{
    m_DamagedReadsAtStart = GetDamagedDataReadCount();
    if (m_Options.drawTrace[0] != '\0' && !OpenDrawTrace(m_Options.drawTrace))
    {
        PrintfConsole("-draw-trace '%s' is refused: it cannot be written\n", m_Options.drawTrace);
        return 2;
    }
    if (m_Options.stateHash[0] != '\0' || m_Options.playTrace || m_Options.lightTrace || m_Options.animationTrace ||
        m_Options.quitAfterOutcome >= 0)
    {
        PlayObserver& observer = CreatePlayObserver();
        observer.SetTracing(m_Options.playTrace);
        observer.SetLightTracing(m_Options.lightTrace);
        observer.SetAnimationTracing(m_Options.animationTrace);
        observer.SetQuitAfterOutcome(double(m_Options.quitAfterOutcome));
        if (m_Options.stateHash[0] != '\0' && !observer.OpenStateFile(m_Options.stateHash))
        {
            RuntimeCleanup();
            return 2;
        }
    }
    // An event file that can't be read is refused as a bad option is: the run it names can't be played.
    if (m_Options.inputEvents[0] != '\0' && !s_ScriptedEvents.GetOrCreate().Load(core::string(m_Options.inputEvents)))
    {
        RuntimeCleanup();
        return 2;
    }
    // The accelerometer has something to feed it: the event file's tilts or the window's input.
    ShellMotionSource::Get().SetAvailable(m_Options.inputEvents[0] != '\0' || m_Options.window);
    SetShellInputRealTime(m_Options.window);
    m_RunLoop.SetTurnHook(&OnTurn, this);
    ApplicationWillFinishLaunching();
    {
        // Engine memory: the text goes before the run's end takes the engine's memory down.
        core::string launchText;
        ShellEventFile* events = s_ScriptedEvents.Get();
        if (events != nullptr && events->TakeLaunchNotification(launchText))
        {
            const ShellNotification launchNotification = MakeLocalNotification(launchText);
            ApplicationDidFinishLaunching(&launchNotification);
        }
        else
            ApplicationDidFinishLaunching();
    }
    ApplicationDidBecomeActive();
    return 0;
}

bool ZelkoAppController::RunUntilTick(long long tick)
{
    if (m_Finished)
        return false;
    m_RunLoop.SetTickLimit(tick);
    return m_RunLoop.Run() == ShellRunLoop::kTickLimitReached;
}

int ZelkoAppController::Finish()
{
    if (m_Finished)
        return m_ExitCode;
    m_Finished = true;
    m_RunLoop.SetDisplayLink(nullptr);
    // A movie still showing goes before the engine, with what its end left for the next turn.
    if (IsFullScreenMoviePlaying())
    {
        FinishFullScreenMovies();
        DrainMainThreadQueue();
    }
    if (m_MediaClock)
    {
        mediasw::SetMediaTimeSource(nullptr);
        m_MediaClock.reset();
    }
    // A quit the scripts agreed to has taken the engine down already.
    if (!m_Terminated)
        ApplicationWillTerminate();
    ZelkoSetWindowGLESContext(ShellWindowGLESContext());
    m_Window.Destroy();
    return m_ExitCode;
}

// ---- Plain functions of the delegate's unit ----

void ZelkoAppController::LoadNamedSceneWhenFirstIsIn()
{
    if (m_Options.scene[0] == '\0' || m_NamedSceneRequested)
        return;
    // Once the first scene is in (after the launch screen, when one holds it), in its stead.
    ZelkoScene* active = GetSceneManager().GetActiveScene();
    if (active == nullptr || active->GetLoadState() != ZelkoScene::kLoaded || active->GetBuildIndex() != 0)
        return;
    m_NamedSceneRequested = true;
    // A name the build lacks is refused before the engine is asked: its own line would point to an
    // editor's menu, which this player has none of. The build's scenes are listed by the names
    // -scene takes (as the engine matches them, in any case).
    core::string names;
    bool known = false;
    for (const core::string& path : GetBuildSettings().scenes)
    {
        const core::string name = RemovePathExtension(GetLastPathComponent(path));
        known = known || StrICmp(name.c_str(), m_Options.scene) == 0 || StrICmp(path.c_str(), m_Options.scene) == 0 ||
                StrICmp(RemovePathExtension(path).c_str(), m_Options.scene) == 0;
        if (!names.empty())
            names += ", ";
        names += name;
    }
    if (known)
    {
        if (AsyncOperation* operation = GetSceneManager().LoadSceneByNameOrIndex(m_Options.scene, -1, kSceneLoadSingle, true))
        {
            operation->Release();
            return;
        }
    }
    PrintfConsole("-scene '%s' is refused: the build's scenes are %s\n", m_Options.scene, names.empty() ? "none" : names.c_str());
    m_SceneRefused = true;
}

void ZelkoDrawFrame()
{
    if (ZelkoAppController* controller = GetAppController())
        controller->LoadNamedSceneWhenFirstIsIn();
    ZelkoInputProcess();
    ZelkoPlayerLoop();
    PlayObserver* observer = GetPlayObserver();
    if (observer != nullptr && ZelkoIsEngineStarted())
        observer->Observe();
}

void ZelkoSetSelectedRenderingAPIForTests(int api)
{
    s_SelectedAPIForTests = api;
}

int ZelkoSelectedRenderingAPI()
{
    if (s_SelectedAPIForTests >= 0)
        return s_SelectedAPIForTests;
    const ZelkoAppController* controller = GetAppController();
    return controller != nullptr ? controller->GetSelectedRenderingAPI() : kZelkoApiNone;
}

void ZelkoNotifyGfxInited()
{
    if (ZelkoAppController* controller = GetAppController())
        controller->CallbackGfxInited();
}

void ZelkoNotifyPresent(const ZelkoPresentRecord* record)
{
    if (ZelkoAppController* controller = GetAppController())
        controller->CallbackPresent(record);
}

void ZelkoQuitApplication()
{
    ZelkoAppController* controller = GetAppController();
    if (controller != nullptr)
        controller->SetInactive();
    if (controller != nullptr && controller->GetQuitHandler())
    {
        controller->GetQuitHandler()();
        return;
    }
    exit(0);
}

void ZelkoDestroyDisplayLink()
{
    if (ZelkoAppController* controller = GetAppController())
        controller->DestroyDisplayLink();
}

void ZelkoPostAppControllerNotification(const char* name, const std::map<std::string, std::string>& userInfo)
{
    ShellNotification notification;
    notification.name = name;
    notification.object = GetAppController();
    notification.userInfo = userInfo;
    NotificationCenter::Default().Post(notification);
}

// Headless the engine's view requests have nothing on screen to change.
void ZelkoNotifyHideHomeButtonChange()
{
}

void ZelkoNotifyDeferSystemGesturesChange()
{
}

int ZelkoApplicationMain(int argc, char** argv, const char* delegateClassName, const char* versionText)
{
    if (strcmp(delegateClassName, "ZelkoAppController") != 0)
    {
        PrintfConsole("   no application delegate class named '%s'\n", delegateClassName);
        RuntimeCleanup();
        return 1;
    }
    if (ShellHelpAsked(argc, argv))
    {
        PrintShellHelp();
        RuntimeCleanup();
        return 0;
    }
    if (ShellVersionAsked(argc, argv))
    {
        printf("%s\n", versionText);
        fflush(stdout);
        RuntimeCleanup();
        return 0;
    }
    ZelkoShellOptions options;
    if (!CheckShellCommandLine(argc, argv) || !ReadShellOptions(options))
    {
        RuntimeCleanup();
        return 2;
    }
    if (options.quiet)
        SetConsoleHook(&KeepWarningsAndErrors);
    InstallShellControlSignals();
    ZelkoAppController controller(options);
    return controller.Run();
}

#pragma once
// The shell's application controller and the options it runs with: start-up, the life-cycle
// events and one frame per display-link tick. Main thread only.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <optional>
#include "Classes/FrameCapture.h"
#include "Classes/UI/ZelkoViewController.h"
#include "Platform/Shell/DisplayLink.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellTouches.h"
#include "Platform/Shell/ShellWindow.h"
#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "Runtime/Utilities/CoreString.h"

namespace mediasw
{
class ManualMediaTimeSource;
}

struct ShellEvent;
struct ShellNotification;
class RenderPluginDelegate;

// The shell's options, read from the command line before the application starts.
struct ZelkoShellOptions
{
    long long frameLimit = -1;
    bool framePacing = true;
    bool window = false;
    bool noGraphics = false;
    bool metal = false;
    // Kept in place: the options outlive the engine's memory, which the run's end takes down.
    char inputEvents[4096] = {};
    // "-state-hash FILE": the per-frame state hashes go there; "-play-trace": the play's lines.
    char stateHash[4096] = {};
    // "-draw-trace FILE": a line per draw the device issues to its API.
    char drawTrace[4096] = {};
    bool playTrace = false;
    // "-light-trace": each frame, the colour every enabled light's render record holds.
    bool lightTrace = false;
    // "-animation-trace": each frame, the transforms the Animation components wrote.
    bool animationTrace = false;
    // "-scene NAME": the build's scene loaded right after the first one.
    char scene[256] = {};
    // "-random-seed N": the scripts' random generator starts from N instead of the clock.
    long long randomSeed = -1;
    int screenWidth = 1334;
    int screenHeight = 750;
    float screenScale = 2.0f;
    float screenDPI = 326.0f;
    // "-capture-frames DIR" with its optional "-capture-frame-list".
    FrameCapture capture;
    // "-draw-captured-only": headless, the display-link frames the capture list leaves out are
    // not drawn (nothing would see them).
    bool drawCapturedOnly = false;
    // "-quit-after-outcome SECONDS": the run ends that long after the level is won or lost (-1: never).
    long long quitAfterOutcome = -1;
    // "-quiet": only warnings and errors reach the console.
    bool quiet = false;
};
// Reads the shell options of the parsed command line. False, with the reason printed, for a value
// that is refused.
bool ReadShellOptions(ZelkoShellOptions& options);

// The application delegate: one instance per process, reached through GetAppController. It runs
// the engine's start-up in the application's callbacks (launching: the engine without graphics,
// the rendering API; the first activation: graphics, the first scene behind the splash, one frame
// drawn without presenting, then the display link), turns the life-cycle events into the
// engine's pause, focus, memory and shutdown calls, and drives one frame per display-link tick.
// Headless its life-cycle events come from the scripted event file and the control signals;
// windowed ("-window") also from the window's events, with frames at the display's refresh in
// real time (unless its frames are captured: then they are paced as headless, on the virtual
// clock).
// Main thread only.
class ZelkoAppController
{
public:
    explicit ZelkoAppController(const ZelkoShellOptions& options);
    virtual ~ZelkoAppController();
    const ZelkoShellOptions& GetOptions() const { return m_Options; }

    // Application delegate callbacks.
    bool ApplicationWillFinishLaunching();
    // The launch notification, when given, is the local notification the application was
    // launched with.
    bool ApplicationDidFinishLaunching(const ShellNotification* launchNotification = nullptr);
    void ApplicationDidBecomeActive();
    void ApplicationWillResignActive();
    void ApplicationDidEnterBackground();
    void ApplicationWillEnterForeground();
    void ApplicationDidReceiveMemoryWarning();
    void ApplicationWillTerminate();
    // Posts "kZelkoDidReceiveLocalNotification" with the notification's user info, then keeps a
    // copy for the engine.
    void ApplicationDidReceiveLocalNotification(const ShellNotification& notification);
    // Posts "kZelkoOnOpenURL" with the non-empty ones of "url", "sourceApplication", "annotation".
    bool ApplicationOpenURL(const char* url, const char* sourceApplication, const char* annotation);

    void StartZelko();
    void PreStartZelko() {}
    // The hook where a delegate that carries a render plug-in sets it, before the plug-in hears
    // of the main display.
    virtual void ShouldAttachRenderDelegate() {}
    // The render plug-in's delegate (not owned), or null.
    void SetRenderDelegate(RenderPluginDelegate* delegate) { m_RenderDelegate = delegate; }
    RenderPluginDelegate* GetRenderDelegate() const { return m_RenderDelegate; }
    // Rebuilds the main display's surface once graphics exist, the render delegate around it;
    // once the engine is ready it draws the frame (two while the view rotates) without presenting.
    void RecreateRenderingSurface();
    // Every repaint: the rebuild, when the view's size or what the engine asks for changed.
    void RecreateRenderingSurfaceIfNeeded();
    void ShowGameUI();

    // The main view (the shell's view; windowed the window), laid out at a new size in points:
    // the screen's size and safe area reach the engine, and a changed size rebuilds the surface
    // at the next repaint.
    void LayoutMainView(float width, float height);
    bool ShouldRecreateView() const { return m_ShouldRecreateView; }
    int GetViewOrientation() const { return m_ViewOrientation; }
    void WillRotateToOrientation(int to, int from);
    void DidRotate();

    // View controllers and orientation. The root is the autorotating controller (slot 0) while the
    // engine asks for auto-rotation, else the controller fixed to the requested orientation.
    ZelkoViewController* CreateRootViewController();
    ZelkoViewController* CreateRootViewControllerForOrientation(int orientation);
    ZelkoViewController* CreateSecondaryAutorotatingViewController();
    // Makes the controller the root: the view goes to it and is laid out for its orientation.
    void TransitionToViewController(ZelkoViewController* controller);
    ZelkoViewController* GetRootViewController() const { return m_RootController; }
    int GetRootTransitionCount() const { return m_RootTransitions; }
    int GetInterfaceOrientation() const { return m_CurOrientation; }
    // Every repaint: carries out the engine's pending orientation request, then clears it.
    void CheckOrientationRequest();
    void OrientInterface(int orientation);
    void ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
    void UpdateAppOrientation(int orientation);
    void InterfaceWillChangeOrientationTo(int orientation);
    void InterfaceDidChangeOrientationFrom(int orientation);
    // The device turned: an autorotating root that allows the orientation rotates to it.
    void DeviceDidRotate(int orientation);
    int GetDeviceOrientation() const { return m_DeviceOrientation; }
    // Asks the root to follow the device's orientation, as the platform's attempt to rotate does.
    void AttemptRotationToDeviceOrientation();
    int GetRotationAttemptCount() const { return m_RotationAttempts; }

    // Rendering.
    void SelectRenderingAPI();
    int GetRenderingAPI() const;
    // The selection without the check: 0 until it was made.
    int GetSelectedRenderingAPI() const { return m_RenderingAPI > 0 ? m_RenderingAPI : 0; }
    void CreateDisplayLink();
    void DestroyDisplayLink();
    void RepaintDisplayLink();
    void Repaint();
    void ProcessTouchEvents() {}
    void CallbackGfxInited();
    // What the shell says of a present asked for now (main thread): the display-link tick's
    // number, or -1 outside the ticks, and whether presents are held back.
    ZelkoPresentTag TakePresentTag() const;
    // A present made, on the thread that makes it, with the record the device hands (whose tag
    // says what the present is; without a record the shell answers at once).
    void CallbackPresent(const ZelkoPresentRecord* record = nullptr);
    // How many frames the capture wrote, and the record of the last present.
    int GetCapturedFrameCount() const { return m_CapturedFrames.load(); }
    void CallbackFramerateChange(int framesPerSecond);
    bool IsPaused() const;
    void SetPaused(bool paused);

    DisplayLink* GetDisplayLink() { return m_DisplayLink ? &*m_DisplayLink : nullptr; }
    bool IsTouchPumpEnabled() const { return m_TouchPump; }
    bool IsEngineReady() const { return m_EngineReady; }
    bool IsInactive() const { return m_Inactive; }
    int GetPresentCount() const { return m_Presents.load(); }
    // The record of the last present that carried one (zero before).
    const ZelkoPresentRecord& GetLastPresentRecord() const { return m_LastPresentRecord; }
    void SetQuitHandler(std::function<void()> handler) { m_QuitHandler = std::move(handler); }
    const std::function<void()>& GetQuitHandler() const { return m_QuitHandler; }
    void SetInactive() { m_Inactive = true; }

    // With "-scene NAME": loads that scene of the build once the first one is in (one request).
    void LoadNamedSceneWhenFirstIsIn();

    // Runs the application: launching, the first activation, then the run loop until the
    // application terminates or quits. Returns the process's exit code.
    int Run();
    // Run in its three steps, for a caller in the same process that looks at the engine between
    // frames. Launch prepares the run and starts the application: 0, or the exit code of a refused
    // run (nothing else is called then). RunUntilTick runs the run loop until the display-link
    // tick of that number is due (true; the engine is up and the next call goes on from there),
    // or until the application ended (false). Finish terminates the application, once.
    int Launch();
    bool RunUntilTick(long long tick);
    int Finish();
    long long GetTickCount() const { return m_RunLoop.GetTickCount(); }

private:
    static void OnDisplayLink(void* target);
    static void OnTurn(void* target, long long tick);
    void ApplyEvent(const ShellEvent& event);
    void ApplyWindowRequests(int requests);
    void ApplyInputEvent(const ShellEvent& event);
    bool CreateWindow();
    // Whether the frames follow the ticks alone (the virtual clock, loads that end in the frame
    // after their request): headless, and in a window whose frames are captured, so that a
    // captured window frame shows what the headless frame of its tick shows.
    bool KeepsVirtualTime() const { return !m_Window.IsCreated() || m_Options.capture.IsOn(); }
    // The view's new size in points handed to the engine with its orientation and safe area.
    void OnUpdateSurfaceSize(float width, float height);
    // The controller's orientation: its fixed one, else the view's content orientation.
    int ControllerOrientation(const ZelkoViewController* controller) const;
    // The rotation an autorotating root goes through (a transition with its transform).
    void ViewWillTransition(int from, int to);

    ZelkoShellOptions m_Options;
    ShellRunLoop m_RunLoop;
    ShellWindow m_Window;
    // Made by CreateDisplayLink; a destroyed link stays, detached from the run loop, until the end.
    std::optional<DisplayLink> m_DisplayLink;
    std::function<void()> m_QuitHandler;
    RenderPluginDelegate* m_RenderDelegate = nullptr;
    int m_RenderingAPI = -1;
    bool m_EngineReady = false;
    bool m_Inactive = false;
    bool m_StartScheduled = false;
    bool m_PausedAtResign = false;
    bool m_PresentSuppressed = false;
    bool m_GraphicsInited = false;
    bool m_TouchPump = false;
    bool m_Terminated = false;
    bool m_TerminateRequested = false;
    bool m_Finished = false;
    // What Run returns: 1 once the run stopped on damaged data, which it sees by the count of
    // damaged data reads growing past its value when the run began.
    int m_ExitCode = 0;
    uint32_t m_DamagedReadsAtStart = 0;
    bool m_NamedSceneRequested = false;
    // "-scene" named a scene the build lacks: the run ends with exit code 2.
    bool m_SceneRefused = false;
    // Written by the presenting thread.
    std::atomic<int> m_Presents{0};
    ZelkoPresentRecord m_LastPresentRecord;
    std::atomic<int> m_CapturedFrames{0};
    // Set while the display link's tick draws: the frames the event file's counter numbers.
    bool m_InDisplayLinkTick = false;
    // The media layer's time source while the shell keeps virtual time: the frame clock.
    std::shared_ptr<mediasw::ManualMediaTimeSource> m_MediaClock;

    // The main view: its size handed to the engine, its content orientation, its rebuild marks.
    float m_SurfaceSize[2] = {-1.0f, -1.0f};
    int m_ViewOrientation = 0;
    bool m_ShouldRecreateView = false;
    bool m_ViewIsRotating = false;
    // The controllers, made on first use in storage of the delegate's own: slot 0 autorotating,
    // 1-4 fixed; the other autorotating one takes turns with slot 0.
    ZelkoViewController* m_ViewControllerForOrientation[5] = {};
    ZelkoViewController* m_SecondaryAutorotatingViewController = nullptr;
    // Their records: the two autorotating controllers, then the four fixed ones.
    ZelkoViewController m_ViewControllers[6] = {ZelkoViewController(0), ZelkoViewController(0), ZelkoViewController(1),
                                                ZelkoViewController(2), ZelkoViewController(3), ZelkoViewController(4)};
    ZelkoViewController* m_RootController = nullptr;
    int m_CurOrientation = 0;
    int m_DeviceOrientation = 1;
    int m_RootTransitions = 0;
    int m_RotationAttempts = 0;
};

ZelkoAppController* GetAppController();
// Hands one touch batch of the shell to the view's entry point of its phase.
void ZelkoDeliverTouchBatch(int phase, const ShellTouchSet& changed, const ShellTouchSet& all);
// Hands a key of the window, by its key-table name, to the input manager's key state.
void ZelkoDeliverKey(const char* keyName, bool pressed);
// One engine frame: the frame's input, then the player loop.
void ZelkoDrawFrame();
// Posts the notification with the application controller as object.
void ZelkoPostAppControllerNotification(const char* name, const std::map<std::string, std::string>& userInfo);
// Starts the application with the delegate class of that name; the exit code of the run.
// versionText is what "--version" prints (the player program's own, Classes/ShellVersion.h).
int ZelkoApplicationMain(int argc, char** argv, const char* delegateClassName, const char* versionText);

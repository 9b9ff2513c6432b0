/*
 * Carries the shell's calls into the engine, from start-up through the frames to shutdown.
 * Start-up has three stages: engine without graphics, graphics with input, then the first scene; a
 * failed stage goes through FailStartup and ends the process. Each frame then enters
 * ZelkoRunPlayerLoop, which either draws the splash while the first scene is held back or runs the
 * full player loop, and afterwards acts on quit requests. Pausing, input, displays and sensor
 * records share the file-level state, most of which ForgetShellState resets.
 */
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Platform/Shell/MainThreadQueue.h"
#include "PlatformDependent/dEviruVuzido/AssetCatalogFileSystem.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "PlatformDependent/dEviruVuzido/PlayerPrefs.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/MotionSensors.h"
#include "PlatformDependent/dEviruVuzido/TouchInput.h"
#include "PlatformDependent/dEviruVuzido/ZelkoBootConfig.h"
#include "PlatformDependent/dEviruVuzido/ZelkoShellRequests.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Held only when the splash is enabled, from ZelkoLoadFirstScene until ReleaseFirstSceneOperation;
// null otherwise.
LoadSceneOperation* s_FirstSceneOperation = nullptr;
// True from ZelkoLoadFirstScene until the first frame that finds the splash finished. While it is
// set, frames render without running PlayerLoop.
bool s_SplashShowing = false;
// Set before the first start-up step that can fail, so that FailStartup's call to ZelkoShutdown
// really takes the engine down. Cleared by the teardown, which makes a second shutdown do nothing.
bool s_EngineStarted = false;
// Set when ZelkoWillPause or ZelkoWillResume has marked a change as pending. The next ZelkoPause
// then skips its own message to the scripts and clears the flag.
bool s_PauseMessageSent = false;
bool s_InputStarted = false;

// The slots of the known displays, where the index is the display's number. An entry with a null
// handle is a free slot, and count covers such holes too, so it does not shrink when a display
// goes away. sizeFetched tells whether the width and height of a slot have been asked for since
// the last change.
struct DisplayCache
{
    unsigned count = 0;
    ZelkoDisplayInfo entries[kZelkoMaxDisplays];
    bool sizeFetched[kZelkoMaxDisplays] = {};
};
DisplayCache s_Displays;
// A negative value means the language has not been looked up yet.
int s_SystemLanguage = -1;
ZelkoLocation s_LastLocation;
ZelkoHeading s_LastHeading;

// A run's engine-side shell state goes with its clean-up; the next run starts from load state.
void ForgetShellState(void*)
{
    s_PauseMessageSent = false;
    s_InputStarted = false;
    s_Displays = DisplayCache();
    s_SystemLanguage = -1;
    s_LastLocation = ZelkoLocation();
    s_LastHeading = ZelkoHeading();
}
InitCleanupRegistry::Node s_ShellStateNode;
RegisterInitCleanup s_ShellStateRegistration(s_ShellStateNode, nullptr, &ForgetShellState, 0);

// Pause calls belong to the main thread, where the frame runs. One made elsewhere is reported and
// handed to the main thread's queue, so it never runs alongside a frame: true when it was queued.
bool QueuedFromOtherThread(void (*call)(int), int argument)
{
    // A true result obliges the caller to return at once. The queued call enters the same function
    // again on the main thread, where this test lets it through.
    if (IsMainThread())
        return false;
    printf("Warning: Calling ZelkoPause functions should be done on the main thread!\n");
    fflush(stdout);
    PostToMainThread([call, argument]() { call(argument); });
    return true;
}

// The engine's screen set-up from the player settings: the auto-rotation permissions, then the
// default orientation (4 asks for auto-rotation).
void SetUpScreenOrientations()
{
    const PlayerSettings* settings = FindPlayerSettings();
    if (settings == nullptr)
        return;
    ScreenManager& screen = ScreenManager::Instance();
    screen.InitOrientationsFromSettings(settings->allowedAutorotateToPortrait, settings->allowedAutorotateToPortraitUpsideDown,
                                        settings->allowedAutorotateToLandscapeRight, settings->allowedAutorotateToLandscapeLeft);
    // The two calls number auto-rotation differently: a setting of 4 becomes a request for 5,
    // while any other value, such as 2, is passed on unchanged.
    if (settings->defaultScreenOrientation == 4)
        screen.RequestOrientation(5);
    else
        screen.ApplyDefaultOrientation(settings->defaultScreenOrientation);
}

// Ends the process after a start-up failure, with the engine taken down first.
[[noreturn]] void FailStartup(const char* reason)
{
    PrintfConsole("   %s\n", reason);
    ZelkoShutdown();
    exit(1);
}

const char* const kFirstSceneFailure = "the first scene could not be loaded";

void ReleaseFirstSceneOperation()
{
    // Clearing the pointer makes a repeated release harmless, so the splash and both teardown
    // paths can each call this.
    if (s_FirstSceneOperation != nullptr)
        s_FirstSceneOperation->Release();
    s_FirstSceneOperation = nullptr;
}

// The first scene activates once the splash has shown its logos; the splash holds at the start of
// its fade-out until the scene is in.
void AdvanceSplashHeldScene()
{
    if (!IsSplashScreenEnabled() || s_FirstSceneOperation == nullptr || !IsSplashFadingOrDone())
        return;
    // Works over several frames. The first pass after the logos allows activation, starts the
    // fade-out and pauses it; later passes wait for the operation to be done, then release it and
    // let the fade go on. After that the null operation ends the function early.
    if (s_FirstSceneOperation->IsDone() || s_FirstSceneOperation->GetAllowSceneActivation())
    {
        if (s_FirstSceneOperation->IsDone())
        {
            // Read before the release, since the operation may not be touched after it.
            const bool failed = s_FirstSceneOperation->HasLevelFileFailed();
            ReleaseFirstSceneOperation();
            PauseSplashScreen(false);
            if (failed)
            {
                ReportFirstSceneFailure();
                FailStartup(kFirstSceneFailure);
            }
        }
    }
    else
    {
        s_FirstSceneOperation->SetAllowSceneActivation(true);
        BeginSplashFadeOut();
        PauseSplashScreen(true);
    }
    // While the splash shows, ZelkoRunPlayerLoop does not run PlayerLoop, so the held load is
    // moved on from here.
    GetPreloadManager().UpdatePreloading();
}
}

void ZelkoInitPlayerNoGraphics(const char* bundlePath)
{
    // A bundle path of "/x/App" gives "/x/App/Data" for the data and "/x/App/Data/Managed" for the
    // managed code.
    const core::string dataFolder = AppendPathName(core::string(bundlePath), "Data");
    const core::string managedFolder = AppendPathName(dataFolder, "Managed");
    s_EngineStarted = true;
    PrepareSystemFontLookup();
    const char* arguments[] = {""};
    if (!StartScriptingRuntime(managedFolder.c_str(), managedFolder.c_str(), 1, arguments))
        FailStartup("KELTO intialization failed");
    MountAssetCatalogFileSystem(bundlePath);
    if (!PlayerInitEngineNoGraphics(dataFolder, core::string(bundlePath)))
        FailStartup("engine intialization failed");
    SetUpScreenOrientations();
}

void ZelkoInitPlayerGraphics()
{
    // The device start-up tells the shell (ZelkoNotifyGfxInited) once the device exists.
    if (InitializeGfxDevice() == nullptr)
        FailStartup("gfx device intialization failed");
    // The texture the present copies a smaller target through exists before the first frame.
    ScreenManager::Instance().GetBlitTexture();
    if (!PlayerInitEngineGraphics())
        FailStartup("gfx intialization failed");
    InitPlatformInput();
    // Missing player settings count as the old input being enabled, so the sensors start in that
    // case too.
    const PlayerSettings* settings = FindPlayerSettings();
    if (settings == nullptr || !settings->disableOldInputManagerSupport)
        ZelkoStartSensors();
    if (IsSplashScreenEnabled())
        BeginSplashScreen();
}

void ZelkoLoadFirstScene()
{
    // Sent before the load begins, so that the managed display list is in place for the first
    // scene's scripts.
    ZelkoSendDisplayListToManaged();
    if (!IsSplashScreenEnabled())
    {
        // Without a splash the outcome is checked right here. With one, the operation is kept and
        // AdvanceSplashHeldScene checks it frames later.
        PlayerLoadFirstScene(false);
        if (HasFirstSceneFailed())
            FailStartup(kFirstSceneFailure);
    }
    else
    {
        s_SplashShowing = true;
        s_FirstSceneOperation = PlayerLoadFirstScene(true);
        // Lets the scene load behind the splash without becoming active; AdvanceSplashHeldScene
        // gives the permission.
        if (s_FirstSceneOperation != nullptr)
            s_FirstSceneOperation->SetAllowSceneActivation(false);
    }
    if (IsGfxDevice())
        GetGfxDevice().BeginFrameStats();
}

void ZelkoPlayerLoop()
{
    ZelkoRunPlayerLoop(false);
}

void ZelkoRunPlayerLoop(bool batch)
{
    SetBatchMode(batch);
    // Set anew on each call, so a batch frame, which does not render, leaves no trace on the next
    // ordinary one.
    SetPlayerLoopRenderingEnabled(!batch);
    // Comes before the splash test below, because it can pause the splash or let it run on.
    AdvanceSplashHeldScene();
    if (!s_SplashShowing)
        PlayerLoop();
    else if (IsSplashScreenFinished())
    {
        // The frame that finds the splash finished already runs the full loop, so no frame is
        // spent on the change.
        s_SplashShowing = false;
        PlayerLoop();
    }
    else
        // The render step draws the splash (DrawSplashScreenAfterRender) and the frame presents:
        // once the fade-out begins it goes over the first scene's cameras.
        PlayerRenderFrame(true);

    // Looked at after the frame, so a quit requested during it takes effect at once. m_QuitAndExit
    // wins if both flags are set: it also ends the application, while m_QuitStopFrames only stops
    // further frames after the shutdown.
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    if (input->m_QuitAndExit)
    {
        ZelkoShutdown();
        ZelkoQuitApplication();
    }
    else if (input->m_QuitStopFrames)
    {
        ZelkoShutdown();
        ZelkoDestroyDisplayLink();
    }
}

void ZelkoWillPause()
{
    if (QueuedFromOtherThread([](int) { ZelkoWillPause(); }, 0))
        return;
    // Nothing is marked when the player is already paused or a resume is still waiting.
    // s_PauseMessageSent then keeps its value, so a later ZelkoPause may still send the message
    // itself.
    if (GetPlayerPause() == kPlayerPausedInactive || ZelkoIsResumePending())
        return;
    s_PauseMessageSent = true;
    ZelkoSetPausePending();
}

void ZelkoWillResume()
{
    if (QueuedFromOtherThread([](int) { ZelkoWillResume(); }, 0))
        return;
    // The mirror of ZelkoWillPause: only a paused player with no pause waiting can be marked for
    // resuming.
    if (GetPlayerPause() != kPlayerPausedInactive || ZelkoIsPausePending())
        return;
    s_PauseMessageSent = true;
    ZelkoSetResumePending();
}

void ZelkoPause(int pause)
{
    if (QueuedFromOtherThread(&ZelkoPause, pause))
        return;
    // The scripts hear of the change here only if no earlier ZelkoWillPause or ZelkoWillResume
    // took that over, and they hear of it before the player's state changes.
    if (!s_PauseMessageSent)
        SendMessageToAllScripts(kApplicationPauseMessage, pause == 1);
    s_PauseMessageSent = false;
    SetPlayerPause(pause != 0 ? kPlayerPausedInactive : kPlayerRunning, true);
    // Runs on pausing and resuming alike, so preferences are synchronised before the application
    // may be left in the background.
    SyncPlayerPrefs();
}

int ZelkoIsPaused()
{
    return GetPlayerPause() == kPlayerPausedInactive ? 1 : 0;
}

void ZelkoSetPlayerFocus(int focused)
{
    SetPlayerFocus(focused != 0);
}

void ZelkoLowMemory()
{
    NotifyLowMemory();
}

void ZelkoInputProcess()
{
    // No input frame is committed while the player is paused or the splash is still up.
    if (GetPlayerPause() != kPlayerRunning || !IsSplashScreenFinished())
        return;
    if (!s_InputStarted)
    {
        // The first pass that gets this far drops the touches and acceleration events gathered
        // before it, so input from the splash does not reach the first scene.
        ResetInputFrame();
        s_InputStarted = true;
    }
    // The sensors are read first because ProcessTouchFrame completes the input frame.
    ZelkoReadGyroAndMotion();
    ZelkoReadAccelerometer();
    ProcessTouchFrame();
}

void ZelkoProcessPendingShellRequests()
{
    ZelkoProcessEngineRequests();
}

// Writes the build's graphics APIs in their order of listing, at most max of them, and returns how
// many were written. Values without a counterpart are skipped and use up no place: a list of 16,
// 5, 11 with max 2 gives kZelkoApiMetal and kZelkoApiOpenGLES3.
int ZelkoGetRenderingAPIs(int max, int* out)
{
    int written = 0;
    if (const BuildSettings* build = FindBuildSettings())
    {
        for (size_t i = 0; i < build->m_GraphicsAPIs.size() && written < max; ++i)
        {
            const int renderer = build->m_GraphicsAPIs[i];
            const int api = renderer == 8 ? kZelkoApiOpenGLES2 : renderer == 11 ? kZelkoApiOpenGLES3 : renderer == 16 ? kZelkoApiMetal : 0;
            if (api != 0)
                out[written++] = api;
        }
    }
    // The fallback covers missing build settings as well as a list with no usable entry. With max
    // 0 nothing is written and the result is 0.
    if (written == 0 && max > 0)
        out[written++] = kZelkoApiOpenGLES2;
    return written;
}

void ZelkoFinishRendering()
{
    if (IsGfxDevice())
        GetGfxDevice().FinishRendering();
}

void ZelkoGetRequestedRenderingSize(int* width, int* height)
{
    // The requested size where one was asked for, else the screen's (the rendering size until the
    // shell first reported its screen).
    const ScreenManager& screen = ScreenManager::Instance();
    // Width and height are settled separately: a requested size of 0 by 640 gives the screen's
    // width and a height of 640.
    const int screenWidth = screen.GetScreenWidth() > 0 ? screen.GetScreenWidth() : screen.GetWidth();
    const int screenHeight = screen.GetScreenHeight() > 0 ? screen.GetScreenHeight() : screen.GetHeight();
    *width = screen.GetRequestedWidth() > 0 ? screen.GetRequestedWidth() : screenWidth;
    *height = screen.GetRequestedHeight() > 0 ? screen.GetRequestedHeight() : screenHeight;
}

int ZelkoGetRequestedOrientation()
{
    return ScreenManager::Instance().GetRequestedOrientation();
}

int ZelkoIsOrientationEnabled(int orientation)
{
    return ScreenManager::Instance().IsOrientationEnabled(orientation) ? 1 : 0;
}

int ZelkoHasOrientationRequest()
{
    return ScreenManager::Instance().HasOrientationRequest() ? 1 : 0;
}

int ZelkoIsAutorotationRequested()
{
    return ScreenManager::Instance().IsAutorotationRequested() ? 1 : 0;
}

void ZelkoClearOrientationRequest()
{
    ScreenManager::Instance().ClearOrientationRequest();
}

// Brings the cache in line with the shell's list while displays that stay keep their index. With
// A, B, C cached and A, C, D listed, B's slot 1 is emptied and D moves into it; A and C remain at
// 0 and 2, and the count stays 3.
void ZelkoUpdateDisplayList(void* const* handles, int count)
{
    DisplayCache& cache = s_Displays;
    auto listed = [&](const void* handle) {
        for (int i = 0; i < count; ++i)
            if (handles[i] == handle)
                return true;
        return false;
    };
    for (unsigned i = 0; i < cache.count; ++i)
        if (cache.entries[i].handle != nullptr && !listed(cache.entries[i].handle))
            cache.entries[i] = ZelkoDisplayInfo();
    for (int n = 0; n < count; ++n)
    {
        void* handle = handles[n];
        // A null handle is treated as already cached and so skipped. A handle listed twice is
        // found on its second turn, in the slot the first one filled.
        bool cached = handle == nullptr;
        for (unsigned i = 0; i < cache.count && !cached; ++i)
            cached = cache.entries[i].handle == handle;
        if (cached)
            continue;
        unsigned slot = 0;
        while (slot < cache.count && cache.entries[slot].handle != nullptr)
            ++slot;
        // No hole was free, so the cache grows by one slot. Once it holds kZelkoMaxDisplays,
        // further displays are left out.
        if (slot == cache.count)
        {
            if (cache.count == kZelkoMaxDisplays)
                continue;
            ++cache.count;
        }
        cache.entries[slot] = ZelkoDisplayInfo();
        cache.entries[slot].handle = handle;
    }
    // Displays that stayed may have changed size too, so each size is asked for again on its next
    // use.
    for (bool& fetched : cache.sizeFetched)
        fetched = false;
    ZelkoSetDisplayListChanged();
}

void ZelkoDisplayDisconnected(void* handle)
{
    // Only the size is marked as stale. The handle keeps its slot until a ZelkoUpdateDisplayList
    // without it empties that slot.
    for (unsigned i = 0; i < s_Displays.count; ++i)
        if (s_Displays.entries[i].handle == handle)
            s_Displays.sizeFetched[i] = false;
}

const ZelkoDisplayInfo* ZelkoGetDisplayInfo(int index)
{
    // Null for an index out of range and also for an emptied slot. The negative test comes first
    // because the cast would turn -1 into a huge number.
    if (index < 0 || unsigned(index) >= s_Displays.count || s_Displays.entries[index].handle == nullptr)
        return nullptr;
    ZelkoDisplayInfo& entry = s_Displays.entries[index];
    // The size is fetched on first use and kept in the slot. The returned pointer leads into the
    // cache, so a later list update can change what it shows.
    if (!s_Displays.sizeFetched[index])
    {
        s_Displays.sizeFetched[index] = true;
        ZelkoGetDisplayRenderingSize(entry.handle, &entry.width, &entry.height);
    }
    return &entry;
}

unsigned ZelkoGetDisplayCacheCount()
{
    // Emptied slots are counted, so a caller walking up to this number must expect null from
    // ZelkoGetDisplayInfo.
    return s_Displays.count;
}

void ZelkoSendDisplayListToManaged()
{
    // Before the scripting classes are built the call does nothing; ZelkoLoadFirstScene sends the
    // list once start-up has come that far.
    const CoreScriptingClasses* core = GetMonoManager() != nullptr ? GetCoreScriptingClassesIfBuilt() : nullptr;
    if (core == nullptr || core->display_RecreateDisplayList == nullptr)
        return;
    ScriptingClassPtr pointerClass = GetCorlibClass("System", "IntPtr");
    if (pointerClass == nullptr)
        return;
    // One element per slot, with null for an emptied one, so that indexes on the managed side
    // match those of the cache.
    ScriptingArrayPtr array = NewScriptingArray(pointerClass, sizeof(void*), int32_t(s_Displays.count));
    for (unsigned i = 0; i < s_Displays.count; ++i)
        *static_cast<void**>(GetScriptingArrayElementPtr(array, int32_t(i), sizeof(void*))) = s_Displays.entries[i].handle;
    ScriptingInvocation invocation(core->display_RecreateDisplayList);
    invocation.AddArray(array);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void ZelkoNotifyDisplaysChanged()
{
    // The list is rebuilt before the event fires, so handlers of the event see the new displays.
    ZelkoSendDisplayListToManaged();
    const CoreScriptingClasses* core = GetMonoManager() != nullptr ? GetCoreScriptingClassesIfBuilt() : nullptr;
    if (core == nullptr || core->display_FireDisplaysUpdated == nullptr)
        return;
    ScriptingInvocation invocation(core->display_FireDisplaysUpdated);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

int ZelkoLanguageIdFromCode(const char* code)
{
    // Two characters are the least that the comparisons below read.
    if (code == nullptr || strlen(code) < 2)
        return kZelkoLanguageUnknown;
    struct Prefix
    {
        const char* text;
        int id;
    };
    // Tried before the two-letter table, which would otherwise claim these codes for plain "zh":
    // "zh-Hant-TW" gives 41, while "zh-CN" matches none of them and ends up as 6.
    static const Prefix kRegional[] = {{"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 41}};
    for (const Prefix& prefix : kRegional)
        if (strncmp(code, prefix.text, strlen(prefix.text)) == 0)
            return prefix.id;
    static const Prefix kTwoLetter[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},  {"da", 8},
        {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17},
        {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26},
        {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35},
        {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39}};
    // Only the first two letters count and the region is ignored, so "en-US" gives 10. Case
    // matters.
    for (const Prefix& prefix : kTwoLetter)
        if (code[0] == prefix.text[0] && code[1] == prefix.text[1])
            return prefix.id;
    return kZelkoLanguageUnknown;
}

int ZelkoGetSystemLanguageId()
{
    // The shell is asked once and the answer kept, so a language changed during the run is not
    // noticed until ForgetShellState resets it.
    if (s_SystemLanguage < 0)
    {
        const char* language = ZelkoGetPreferredLanguage();
        s_SystemLanguage = language != nullptr ? ZelkoLanguageIdFromCode(language) : kZelkoLanguageUnknown;
    }
    return s_SystemLanguage;
}

int ZelkoSetFileFlags(const char* path, unsigned mask, unsigned flags)
{
    // Bits 1 and 8 both stand for the no-backup mark, but only bit 8 in the mask lets it be
    // removed. Mask 1 with flags 1 sets it, mask 8 with flags 0 clears it, and mask 1 with flags 0
    // changes nothing and returns 1, as does a mask with neither bit.
    const bool maskHasNoBackup = (mask & 9u) != 0;
    if (maskHasNoBackup && ((flags & 9u) != 0 || (mask & 8u) != 0))
        return ZelkoSetNoBackupFlag(path, (flags & 9u) != 0 ? 1 : 0);
    return 1;
}

int ZelkoReturnOne()
{
    return 1;
}

int ZelkoIsIPhoneModel()
{
    // Compares the first six characters: "iPhone12,1" gives 1 and "iPad8,1" gives 0.
    return strncmp(ZelkoGetDeviceModel(), "iPhone", 6) == 0 ? 1 : 0;
}

bool ZelkoIsEngineStarted()
{
    return s_EngineStarted;
}

void ZelkoShutdown()
{
    if (!s_EngineStarted)
        return;
    // Cleared first, so a call that comes back here during the teardown returns at once.
    s_EngineStarted = false;
    ReleaseFirstSceneOperation();
    // This clean-up does not ask for consent: its result is ignored, unlike in ZelkoRequestQuit.
    // The graphics device goes only after the player, and the runtime last of all.
    PlayerCleanup(true);
    DestroyGfxDevice();
    UnmountAssetCatalogFileSystem();
    ReleaseSystemFontLookup();
    RuntimeCleanup();
}

bool ZelkoRequestQuit()
{
    if (!s_EngineStarted)
        return true;
    // The player may refuse to quit. Nothing has been released by then and s_EngineStarted is
    // still true, so frames can simply go on.
    if (!PlayerCleanup(false))
        return false;
    // The player is already cleaned up here, so the remaining steps are repeated from
    // ZelkoShutdown rather than calling it, which would clean it up a second time.
    s_EngineStarted = false;
    ReleaseFirstSceneOperation();
    DestroyGfxDevice();
    UnmountAssetCatalogFileSystem();
    ReleaseSystemFontLookup();
    RuntimeCleanup();
    return true;
}


void* ZelkoDisplayRelativeMouseAt(float, float, float* relativeX, float* relativeY)
{
    // Either output may be null; those given are set to zero, and the null result names no
    // display.
    if (relativeX != nullptr)
        *relativeX = 0.0f;
    if (relativeY != nullptr)
        *relativeY = 0.0f;
    return nullptr;
}

const char* ZelkoGetLaunchStoryboardName()
{
    return GetApplicationProperty("UILaunchStoryboardName");
}

const void* ZelkoGetProvisioningProfile()
{
    return nullptr;
}

void ZelkoAbort()
{
    // The log's last lines (often the exception that led here) must not die in stdio buffers.
    fflush(nullptr);
    abort();
}

void ZelkoSetLastLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy, float verticalAccuracy)
{
    s_LastLocation = ZelkoLocation{timestamp, latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy};
}

void ZelkoSetLastHeading(float magneticHeading, float trueHeading, float x, float y, float z, double timestamp)
{
    s_LastHeading = ZelkoHeading{magneticHeading, trueHeading, x, y, z, timestamp};
}

const ZelkoLocation& ZelkoGetLastLocation()
{
    // Refers to the one stored record, so the next ZelkoSetLastLocation changes what the caller
    // sees. A caller that needs a fixed reading must copy it.
    return s_LastLocation;
}

const ZelkoHeading& ZelkoGetLastHeading()
{
    return s_LastHeading;
}

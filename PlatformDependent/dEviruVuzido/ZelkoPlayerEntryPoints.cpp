#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include <cstdlib>
#include "PlatformDependent/dEviruVuzido/ZelkoBootConfig.h"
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
LoadSceneOperation* s_FirstSceneOperation = nullptr;
bool s_SplashShowing = false;
bool s_EngineStarted = false;
bool s_QuitApplication = false;
bool s_FrameDriverStopped = false;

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
    if (s_FirstSceneOperation != nullptr)
        s_FirstSceneOperation->Release();
    s_FirstSceneOperation = nullptr;
}

// The first scene activates once the splash has shown its logos; its timing is held until the
// scene is in.
void AdvanceSplashHeldScene()
{
    if (!SplashScreenIsEnabled() || s_FirstSceneOperation == nullptr || !SplashScreenIsPastLogos())
        return;
    if (s_FirstSceneOperation->IsDone() || s_FirstSceneOperation->GetAllowSceneActivation())
    {
        if (s_FirstSceneOperation->IsDone())
        {
            const bool failed = s_FirstSceneOperation->HasLevelFileFailed();
            ReleaseFirstSceneOperation();
            SplashScreenHoldTiming(false);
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
        SplashScreenBeginFade(0.5f);
        SplashScreenHoldTiming(true);
    }
    GetPreloadManager().UpdatePreloading();
}
}

void ZelkoInitPlayerNoGraphics(const char* bundlePath)
{
    const core::string dataFolder = AppendPathName(core::string(bundlePath), "Data");
    const core::string managedFolder = AppendPathName(dataFolder, "Managed");
    s_EngineStarted = true;
    const char* arguments[] = {""};
    if (!StartScriptingRuntime(managedFolder.c_str(), managedFolder.c_str(), 1, arguments))
        FailStartup("KELTO intialization failed");
    if (!PlayerInitEngineNoGraphics(dataFolder, core::string(bundlePath)))
        FailStartup("engine intialization failed");
}

void ZelkoInitPlayerGraphics()
{
    if (!InitializeGfxDevice())
        FailStartup("gfx device intialization failed");
    if (!PlayerInitEngineGraphics())
        FailStartup("gfx intialization failed");
    if (SplashScreenIsEnabled())
        SplashScreenBegin();
}

void ZelkoLoadFirstScene()
{
    if (!SplashScreenIsEnabled())
    {
        PlayerLoadFirstScene(false);
        if (HasFirstSceneFailed())
            FailStartup(kFirstSceneFailure);
    }
    else
    {
        s_SplashShowing = true;
        s_FirstSceneOperation = PlayerLoadFirstScene(true);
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
    SetPlayerLoopRenderingEnabled(!batch);
    AdvanceSplashHeldScene();
    if (!s_SplashShowing)
        PlayerLoop();
    else if (SplashScreenIsFinished())
    {
        s_SplashShowing = false;
        PlayerLoop();
    }
    else
    {
        SplashScreenDraw(true);
        PlayerRenderFrame(true);
    }

    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    if (input->m_QuitAndExit)
    {
        ZelkoShutdown();
        s_QuitApplication = true;
    }
    else if (input->m_QuitStopFrames)
    {
        ZelkoShutdown();
        s_FrameDriverStopped = true;
    }
}

void ZelkoPause(int pause)
{
    MessageData data;
    data.type = &GetSimpleTypeRecord(kSimpleTypeBool);
    data.boolValue = pause != 0;
    SendMessageToAllGameObjects(kApplicationPauseMessage, data);
    const bool paused = pause != 0;
    SetPlayerPause(paused ? kPlayerPausedInactive : kPlayerRunning, true);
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
    PlayerLowMemory();
}

void ZelkoShutdown()
{
    if (!s_EngineStarted)
        return;
    s_EngineStarted = false;
    ReleaseFirstSceneOperation();
    PlayerCleanup(true);
    DestroyGfxDevice();
    RuntimeCleanup();
}

bool ZelkoRequestQuit()
{
    if (!s_EngineStarted)
        return true;
    if (!PlayerCleanup(false))
        return false;
    s_EngineStarted = false;
    ReleaseFirstSceneOperation();
    DestroyGfxDevice();
    RuntimeCleanup();
    return true;
}

bool ZelkoIsQuitRequested()
{
    return s_QuitApplication;
}

bool ZelkoIsFrameDriverStopped()
{
    return s_FrameDriverStopped || s_QuitApplication;
}

/*
 * Drives the engine through its life: start-up without and then with graphics, the first scene,
 * pause and focus changes, and the final shutdown. The two start-up halves must run in that order,
 * because the second loads its manager files by relative names that depend on the current
 * directory set by the first. Pause state, focus and the first scene's failure are file statics,
 * changed only by the functions here. Quitting first runs a sequence that scripts can refuse; only
 * when it succeeds are the engine's subsystems destroyed, in a fixed order. The per-scene
 * functions near the end clear out the old scenes and then reset what was left over from them.
 */
#include "Runtime/Misc/Player.h"
#include "PlatformDependent/dEviruVuzido/PlayerPrefs.h"
#include <chrono>
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/TouchInput.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDrawInterface.h"
#include "Runtime/GfxDevice/GfxFrameInterface.h"
#include "Runtime/GfxDevice/GfxRenderStateInterface.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EndOfFrameCallbacks.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/WaitForDebugger.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"

// The engine messages of the player's lifecycle, sent to every active game object.
MessageDefinition kApplicationPauseMessage("OnApplicationPause", kMessageSendToScripts, &GetSimpleTypeRecord(kSimpleTypeBool));
MessageDefinition kApplicationFocusMessage("OnApplicationFocus", kMessageSendToScripts, &GetSimpleTypeRecord(kSimpleTypeBool));
MessageDefinition kApplicationQuitMessage("OnApplicationQuit", kMessageSendToScripts);

namespace
{
PlayerPauseState s_PauseState = kPlayerRunning;
void (*s_DirectorPause)(bool paused) = nullptr;
// Starts true, so a first SetPlayerFocus(true) is no change and sends no message.
bool s_Focus = true;
// Where the player reads its data: the data folder, and the archive mounted over it (empty when
// the data are loose files). Set by the start-up, read to report a first scene that failed.
core::string s_DataFolder;
core::string s_DataArchive;
// Cleared at the start of each first-scene load; once set, it keeps ReportFirstSceneFailure from
// printing again.
bool s_FirstSceneFailed = false;

// The paths are statics: their memory goes back with the run, before the memory manager shuts down.
void ForgetDataPaths(void*)
{
    // The swap hands the buffer to a temporary that frees it at the end of the statement; clearing
    // the string could keep its capacity allocated.
    core::string().swap(s_DataFolder);
    core::string().swap(s_DataArchive);
}
InitCleanupRegistry::Node s_DataPathsNode;
RegisterInitCleanup s_DataPathsRegistration(s_DataPathsNode, nullptr, &ForgetDataPaths, 0);

const char* const kArchiveName = "data.zelko3d";
const char* const kGlobalManagersName = "globalgamemanagers";
const char* const kGlobalManagersAssetsName = "globalgamemanagers.assets";
const char* const kFirstLevelName = "level0";
const char* const kFirstSharedAssetsName = "sharedassets0.assets";

// Hide-flag bit the scene load sets on the objects that must survive it.
constexpr uint32_t kKeptAcrossLoadHideFlag = 4;

// A null value sends the message with default data, as the quit message needs; otherwise the bool
// is copied into the data with its type record.
void SendToAllGameObjects(const MessageDefinition& message, const bool* value)
{
    MessageData data;
    if (value != nullptr)
    {
        data.type = &GetSimpleTypeRecord(kSimpleTypeBool);
        data.boolValue = *value;
    }
    SendMessageToAllGameObjects(message, data);
}

// Null while there is no script manager or the class cache is not built, so callers must test the
// result before they use a method from it.
const CoreScriptingClasses* CoreClassesOfLoadedScripts()
{
    return GetMonoManager() != nullptr ? GetCoreScriptingClassesIfBuilt() : nullptr;
}

// A null method is skipped, so callers can pass a cache entry without testing it. The exception is
// received in a local, and nothing here acts on it: a throwing script does not change the caller's
// course.
void InvokeCoreMethod(ScriptingMethodPtr method)
{
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// Raises or withdraws both quit flags together. They live in the input manager, so without one
// there is nothing to set.
void SetQuitRequests(bool requested)
{
    if (InputManager* input = GetInputManagerPtr())
        input->m_QuitAndExit = input->m_QuitStopFrames = requested;
}

// Either flag is enough. Without an input manager the answer is false, which ends an unforced quit
// in RunQuitSequence.
bool IsQuitRequested()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && (input->m_QuitAndExit || input->m_QuitStopFrames);
}

// Returns true when the player may be taken down and false when the quit was withdrawn. Nothing is
// torn down before that decision, so a refused quit leaves scenes and loading as they were.
bool RunQuitSequence(bool forceQuit)
{
    // Without player settings there is no running game to ask or to unload, so the quit goes
    // straight through.
    if (FindPlayerSettings() == nullptr)
        return true;
    // Raised before the message goes out, so that code run by OnApplicationQuit can withdraw the
    // request; the flags are read again below.
    SetQuitRequests(true);
    SendToAllGameObjects(kApplicationQuitMessage, nullptr);
    // Without the managed Application class no script can object to quitting.
    const CoreScriptingClasses* core = CoreClassesOfLoadedScripts();
    // The managed question is asked before forceQuit is looked at, so scripts hear of a forced
    // quit too; their refusal just has no effect on it.
    if (core != nullptr && core->application_Internal_ApplicationWantsToQuit != nullptr &&
        !ApplicationProxy::Internal_ApplicationWantsToQuit() && !forceQuit)
        SetQuitRequests(false);
    if (!forceQuit && !IsQuitRequested())
        return false;
    // Reached only once the quit is certain, so managed quit handlers do not run for a refused
    // one.
    if (core != nullptr)
        InvokeCoreMethod(core->application_Internal_ApplicationQuit);
    if (IAudio* audio = GetIAudio())
        audio->NotifyVideoPlayersQuit();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        // The cursor is released before the screen is blocked, so it does not stay locked while
        // the player goes down.
        screen->SetCursorLockMode(kCursorLockNone);
        screen->SetBlockingBits(kScreenBlockedByPause);
    }
    // Loading stops first, then scenes still being loaded are dropped, and the loaded ones go
    // last. The preload manager itself is destroyed later, by PlayerCleanup.
    StopPreloadManager();
    GetSceneManager().CleanupLoadingScenes();
    GetSceneManager().UnloadAllScenes();
    return true;
}

// An object without a transform counts as having no parent, so the unload treats it as a root.
bool HasParent(GameObject& gameObject)
{
    Transform* transform = gameObject.QueryComponent<Transform>();
    return transform != nullptr && transform->GetParent() != nullptr;
}
}

bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& bundleFolder)
{
    // Comes before any other start-up work, so that a debugger attached here can follow all of it.
    WaitForNativeDebuggerIfAsked();
    // Relative names used later, such as the extra built-in resources and the manager files of the
    // graphics half, are found from here.
    SetCurrentDirectory(dataFolder);
    // Must exist before the next line, which registers path remaps in it.
    CreatePersistentManager();
    RegisterBuiltinResourceFiles(bundleFolder);
    if (!InitializeEngineNoGraphics())
    {
        PrintfConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }

    const core::string archivePath = AppendPathName(dataFolder, kArchiveName);
    s_DataFolder = dataFolder;
    // The archive path is kept only if the mount succeeded; empty means loose files, and
    // ReportFirstSceneFailure picks its wording by that.
    s_DataArchive = MountPlayerDataArchive(dataFolder, archivePath) ? archivePath : core::string();
    const core::string managersPath = AppendPathName(dataFolder, kGlobalManagersName);
    // Tested after the mount, because the file may exist only inside the archive mounted over the
    // data folder.
    if (!FileExists(managersPath))
    {
        PrintfConsole("No GlobalGameManagers file was found at %s, quitting player!\n", dataFolder.c_str());
        return false;
    }
    const core::string error = LoadGlobalManagersNoGraphics(managersPath);
    if (!error.empty())
    {
        PrintfConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    GetGlobalCallbacks().initEngineNoGraphics.Invoke();
    return true;
}

void RegisterBuiltinResourceFiles(const core::string& bundleFolder)
{
    PersistentManager& persistent = GetPersistentManager();
    // The default resources come from the application bundle, by a path built on bundleFolder; the
    // extra resources below use a path relative to the current directory, which is the data
    // folder.
    persistent.SetPathRemap(core::string("library/zelko default resources"), AppendPathName(bundleFolder, "Data/zelko default resources"));
    persistent.SetPathRemap(core::string("resources/zelko_builtin_extra"), core::string("Resources/zelko_builtin_extra"));
}

// Each step depends on the one before: the device must exist before its capabilities are checked,
// and shaders are loaded only on a GPU that passed. The first failure ends the start-up without
// calling afterGfxDeviceInit.
bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintfConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // The text is the reason the GPU is refused; empty means it is supported.
    const core::string unsupported = GraphicsCaps::Instance().CheckGPUSupport();
    if (!unsupported.empty())
    {
        PrintfConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
        return false;
    }
    WaitForManagedDebuggerIfAsked();
    // Before any other shader loads, so that one that cannot run borrows the error model.
    Shader::GetErrorShader();
    Shader::GetClearShader();
    const core::string error = LoadGlobalManagersWithGraphics(core::string(kGlobalManagersName), core::string(kGlobalManagersAssetsName), ~0u);
    if (!error.empty())
    {
        PrintfConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // In linear color space shaders output linear values that the device must encode when it
    // writes to an sRGB target; in gamma space the values are encoded already, so the conversion
    // stays off.
    if (IsGfxDevice())
        GetGfxRenderStateInterface().SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);
    GetGlobalCallbacks().afterGfxDeviceInit.Invoke(0);
    return true;
}

LoadSceneOperation* PlayerLoadFirstScene(bool async)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    // A scene is created and made active before the callbacks run, so objects they create have a
    // scene to belong to.
    scenes.CreateSceneAndSetActive();
    GetGlobalCallbacks().beforeFirstSceneLoad.Invoke(&scenes);
    return LoadFirstSceneFromBuildSettings(async);
}

LoadSceneOperation* LoadFirstSceneFromBuildSettings(bool async)
{
    // The clocks restart here so that the time spent on start-up does not count as game time.
    if (TimeManager* time = GetTimeManagerPtr())
        time->RestartClocks();
    BuildSettings* build = FindBuildSettings();
    // The path only tells the scene manager which scene this is; without build settings it is
    // empty and the level file is loaded all the same.
    const core::string scenePath = build != nullptr ? build->GetSceneNameByIndex(0) : core::string();
    RuntimeSceneManager& scenes = GetSceneManager();
    const core::string level(kFirstLevelName);
    const core::string sharedAssets(kFirstSharedAssetsName);
    s_FirstSceneFailed = false;
    // The outcome is not known yet, so the caller has to watch the operation and call
    // ReportFirstSceneFailure itself if it fails.
    if (async)
        return scenes.LoadSceneAsync(scenePath, level, sharedAssets, 0, kSceneLoadFirstScene, false, nullptr);
    bool failed = false;
    scenes.LoadScene(scenePath, level, sharedAssets, 0, kSceneLoadFirstScene, &failed);
    if (failed)
        ReportFirstSceneFailure();
    return nullptr;
}

bool HasFirstSceneFailed()
{
    return s_FirstSceneFailed;
}

void ReportFirstSceneFailure()
{
    // A second report for the same load prints nothing.
    if (s_FirstSceneFailed)
        return;
    s_FirstSceneFailed = true;
    // The load has logged why the file did not read; a file that is not there at all is named
    // with the place it was looked for.
    if (!s_DataFolder.empty() && FileExists(AppendPathName(s_DataFolder, kFirstLevelName)))
        return;
    if (!s_DataArchive.empty())
        PrintfConsole("The first scene's file '%s' is missing from the archive '%s'.\n", kFirstLevelName, s_DataArchive.c_str());
    else
        PrintfConsole("The first scene's file '%s' is missing from the data folder '%s'.\n", kFirstLevelName, s_DataFolder.c_str());
}

void SetDirectorPauseHook(void (*setPaused)(bool paused))
{
    s_DirectorPause = setPaused;
}

void SetPlayerPause(PlayerPauseState newState, bool invokeCallbacks)
{
    // Besides a repeated state, a plain pause is ignored while the player is paused as inactive:
    // only kPlayerRunning leaves that state. The other way round, kPlayerPaused can still become
    // kPlayerPausedInactive.
    if (newState == s_PauseState || (newState == kPlayerPaused && s_PauseState == kPlayerPausedInactive))
        return;
    // Before the build settings are loaded the request is dropped and the state stays as it was.
    if (FindBuildSettings() == nullptr)
        return;
    const bool paused = newState != kPlayerRunning;
    if (IAudio* audio = GetIAudio())
        audio->SetPlayerPause(paused);
    if (s_DirectorPause != nullptr)
        s_DirectorPause(paused);
    // The time spent paused must not count as a frame.
    if (TimeManager* time = GetTimeManagerPtr())
        time->MarkResumeFromPause();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        if (newState == kPlayerPausedInactive)
        {
            screen->SetAllowInput(false);
            screen->SetCursorLockSuspended(kScreenBlockedByPause, false);
            screen->SetMouseInsideWindow(false);
        }
        else if (newState == kPlayerRunning)
            screen->SetCursorLockSuspended(kScreenBlockedByPause, true);
        else
            screen->ApplyCursorLock();
    }
    // Stored before the callbacks run, so they read the new state from GetPlayerPause; the audio
    // and director calls above still see the old one.
    s_PauseState = newState;
    // A plain pause is not announced. Going from running to kPlayerPaused invokes nothing, while
    // going from there back to running invokes the callbacks with false.
    if (newState != kPlayerPaused && invokeCallbacks)
        GetGlobalCallbacks().pauseChanged.Invoke(newState == kPlayerPausedInactive);
}

PlayerPauseState GetPlayerPause()
{
    return s_PauseState;
}

// The screen's blocking bit is updated on every call, even before the build settings exist; the
// input reset and the message need a real change of focus.
void SetPlayerFocus(bool focused)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        if (focused)
            screen->ClearBlockingBits(kScreenBlockedByFocusLoss);
        else
            screen->SetBlockingBits(kScreenBlockedByFocusLoss);
    }
    if (FindBuildSettings() == nullptr || focused == s_Focus)
        return;
    s_Focus = focused;
    // Key and button releases can go unseen without focus, so the current input is dropped rather
    // than left looking held.
    if (!focused)
        ResetInputFrame();
    SendToAllGameObjects(kApplicationFocusMessage, &focused);
}

void NotifyLowMemory()
{
    GetGlobalCallbacks().lowMemory.Invoke();
    if (const CoreScriptingClasses* core = CoreClassesOfLoadedScripts())
        InvokeCoreMethod(core->application_CallLowMemory);
}

// The order of the steps matters, since later ones remove what earlier ones still use. A refused
// quit returns before any of them has run.
bool PlayerCleanup(bool forceQuit)
{
    // Set directly, without telling audio, director or callbacks. Quit handlers see the player as
    // paused, and a plain pause requested meanwhile is ignored.
    s_PauseState = kPlayerPausedInactive;
    if (!RunQuitSequence(forceQuit))
    {
        s_PauseState = kPlayerRunning;
        return false;
    }
    // Listeners run while the engine's subsystems still exist.
    GetGlobalCallbacks().playerShutdown.Invoke();
    ShutdownPlatformInput();
    DestroyPreloadManager();
    // Comes after the quit messages, so preferences that scripts write in their quit handlers are
    // saved too.
    SyncPlayerPrefs();
    CleanupEngine();
    DestroyEndOfFrameCallbacks();
    DestroyPersistentManager();
    DestroyAsyncReadManager();
    if (IsScriptingRuntimeStarted())
        StopScriptingRuntime();
    // The job system goes last, because the shutdown steps before it may still need jobs.
    CleanupJobSystem();
    return true;
}

void UnloadPreviousScenesAndLog()
{
    // Jobs still in flight may read data of the objects about to be destroyed, so they are
    // finished first.
    if (IsGfxDevice())
        GetGfxDrawInterface().SyncAsyncJobs();
    const auto start = std::chrono::steady_clock::now();
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    FindObjectIDsOfType(GameObject::GetTypeStatic(), ids, false);
    // IDs are kept instead of pointers, because destroying one object also destroys its children
    // and would leave their pointers dangling.
    dynamic_array<InstanceID> doomed(kMemTempAlloc);
    for (InstanceID id : ids)
    {
        Object* object = Object::FindObjectInMemory(id);
        // Persistent objects belong to asset files rather than to a scene, so they stay, as do
        // those marked to survive.
        if (object != nullptr && !object->IsPersistent() && (object->GetHideFlags() & kKeptAcrossLoadHideFlag) == 0)
            doomed.push_back(id);
    }
    // The first pass destroys roots, and their children go with them; the second takes what is
    // left. With A above B, and C below a kept K, the first pass destroys A and B but skips C; the
    // second finds no object for B's ID and destroys C.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (InstanceID id : doomed)
        {
            GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::FindObjectInMemory(id));
            if (gameObject != nullptr && (pass == 1 || !HasParent(*gameObject)))
                DestroyObjectImmediately(gameObject);
        }
    }
    GetSceneManager().UnloadAllScenes();
    GetGlobalCallbacks().afterUnload.Invoke();
    const double elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    PrintfConsole("UnloadTime: %f ms\n", elapsedMs);
}

void PlayerAfterSceneLoad()
{
    GetGlobalCallbacks().levelLoadStart.Invoke();
    // The device's cached state may refer to resources of the old scene, so it must be set afresh.
    if (IsGfxDevice())
        GetGfxFrameInterface().InvalidateState();
    // Messages limited to one appearance can be logged again in the new scene.
    ClearLogOnceMessages();
    // Runs after the old scenes are gone, so managed objects that only they referenced can be
    // collected.
    if (IsScriptingRuntimeStarted())
        CollectScriptingGarbage();
    if (GameManager* physics = GetManagerFromTable(kPhysicsManagerSlot))
        physics->OnAfterLoad(kDefaultAwakeFromLoad);
    if (IsManagerSet(kDelayedCallManagerSlot))
        GetDelayedCallManager().Update(kDelayedAfterSceneLoad);
    // Temporaries the old scene gave back go with it.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr(); pool != nullptr)
        pool->GarbageCollect(0);
}

void SendMessageToAllScripts(const MessageDefinition& message, bool value)
{
    SendToAllGameObjects(message, &value);
}

int GetTargetFrameRate()
{
    // A negative rate stands for no target.
    return -1;
}

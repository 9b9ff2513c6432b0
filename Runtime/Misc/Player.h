#pragma once
#include "Runtime/Utilities/CoreString.h"

class LoadSceneOperation;
struct MessageDefinition;

// The entry points through which the shell brings the engine up, loads the first scene, pauses
// and resumes it and takes it down. Start-up functions print their own failure line and return
// false; the shell decides what a failure means. Main thread only.

// The engine messages of the player's lifecycle: "OnApplicationPause" and "OnApplicationFocus"
// with a bool, "OnApplicationQuit" without a parameter.
extern MessageDefinition kApplicationPauseMessage;
extern MessageDefinition kApplicationFocusMessage;
extern MessageDefinition kApplicationQuitMessage;

// Player pause states.
enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPaused = 1,
    // Paused because the application is inactive or the player is shutting down.
    kPlayerPausedInactive = 2
};

// The engine without graphics: debugger wait, current directory, persistent manager, built-in
// resource remaps, InitializeEngineNoGraphics, the data archive, then the first global managers.
bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& bundleFolder);
void RegisterBuiltinResourceFiles(const core::string& bundleFolder);
// The graphics half: InitializeEngineGraphics, the GPU check, the remaining managers and the
// preload data.
bool PlayerInitEngineGraphics();

// Loads build-settings scene 0 as "level0": synchronously (null), or as an operation the caller
// holds one reference on.
LoadSceneOperation* PlayerLoadFirstScene(bool async);
LoadSceneOperation* LoadFirstSceneFromBuildSettings(bool async);
// Whether the first scene's level file could not be read: known after a synchronous first load,
// or once the caller of an asynchronous one has reported its failure.
bool HasFirstSceneFailed();
// Records that the first scene failed and names a level file that is missing, with the archive
// (or data folder) it is missing from; the load itself has logged its error. Once per load.
void ReportFirstSceneFailure();

void SetPlayerPause(PlayerPauseState newState, bool invokeCallbacks = true);
// The director's pause, which SetPlayerPause sets after the audio's. The director lives above this
// layer and installs it before main when it is linked; skipped while null.
void SetDirectorPauseHook(void (*setPaused)(bool paused));
PlayerPauseState GetPlayerPause();
void SetPlayerFocus(bool focused);
// The engine's low-memory callbacks, then the managed low-memory event when scripts are loaded.
void NotifyLowMemory();
// Sends an engine message with a bool ("OnApplicationPause") to every active game object's scripts.
void SendMessageToAllScripts(const MessageDefinition& message, bool value);

// Quits and takes the engine down. False when scripts refused a quit that was not forced: the
// player then keeps running, unpaused.
bool PlayerCleanup(bool forceQuit);

// What a single-mode scene load calls: the previous scenes' game objects go (except those marked
// to survive), with an "UnloadTime" line; afterwards the per-scene state is reset.
void UnloadPreviousScenesAndLog();
void PlayerAfterSceneLoad();

// -1: no target frame rate; the shell paces its frames by it.
int GetTargetFrameRate();

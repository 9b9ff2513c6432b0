#pragma once
#include "Runtime/BaseClasses/CallbackArray.h"

struct LogEntry;
class GameObject;
class Camera;
class ZelkoScene;
class RuntimeSceneManager;
class GenericSlowGarbageCollector;

// The engine-wide notification points, one callback array each, in a fixed order. The record is
// all zero at load and never destroyed. Each array follows its own callback array's threading rule:
// a subsystem registers at start-up and unregisters at shutdown, on the main thread.
struct GlobalCallbacks
{
    CallbackArray<> unusedArray0;
    CallbackArray<> timeReset;
    CallbackArray<> sharedArray2;                                      // before the managed domain unloads
    CallbackArray<int> sceneRemoved;                                   // scene handle
    CallbackArray<> afterUnload;
    CallbackArray<> preloadThreadWake;
    CallbackArray<int, ZelkoScene*, int> beforeSceneIntegrate;         // scene handle, scene, load mode
    CallbackArray<int, ZelkoScene*, int> afterSceneIntegrate;
    CallbackArray<GameObject*> rootAddedToScene;
    CallbackArray<int> textureSettingChanged;                          // new value
    CallbackArray<void*> unloadUnusedAssets;                           // operation state
    CallbackArray<void*> scriptClassCreated;                           // script-class record
    CallbackArray<> levelLoadStart;
    // Run by each collection of unused assets before it follows references: subsystems mark the
    // objects that only native code holds (MarkUnusedAssetRoot).
    CallbackArray<GenericSlowGarbageCollector&> addUnusedAssetRoots;
    CallbackArray<> domainLoaded;                                      // the managed domain has loaded again
    CallbackArray<> initEngineNoGraphics;
    CallbackArray<> beforeGfxDeviceCreate;
    CallbackArray<> initEngineGraphics;
    CallbackArray<int> afterGfxDeviceInit;                             // result of the device set-up
    CallbackArray<> shaderSettingsUpdated;
    CallbackArray<> unusedArray20;
    CallbackArray<int> shutdownBegin;                                  // shutdown argument
    CallbackArray<int> shutdownAfterSceneObjects;
    CallbackArray<int> shutdownAfterObjects;
    CallbackArray<> clearCaches;
    CallbackArray<> unusedArray25;
    CallbackArray<> audioArray26;
    CallbackArray<> scriptingInitialized;
    CallbackArray<> animatorArray28;
    CallbackArray<> unusedArray29;
    CallbackArray<> textArray30;
    CallbackArray<bool> audioConfigurationChanged;
    CallbackArray<uint32_t, uint64_t, uint64_t> servicesEvent;         // analytics session state, session id, elapsed ms
    CallbackArray<bool> pauseChanged;
    CallbackArray<const void*, const void*> culledShadowCasters;       // a light's five caster lists, the scene's culling parameters
    CallbackArray<> lowMemory;
    CallbackArray<> playerShutdown;
    CallbackArray<int> splashScreenStateChanged;                       // the engine splash's new state
    CallbackArray<> directorArray38;
    CallbackArray<> xrArray39;
    CallbackArray<> directorArray40;
    CallbackArray<> graphicsCapsReady;                                 // the device filled GraphicsCaps for good
    CallbackArray<RuntimeSceneManager*> beforeFirstSceneLoad;
    CallbackArray<Camera&> beforeCameraRender;
    CallbackArray<Camera&> beforeScriptCameraRender;
    CallbackArray<void*> cullingDone;                                  // culling results
    // Indexed by (renderer type number & 63); the render loop reads their counts too.
    CallbackArray<const void*, int, void*> rendererTypeCallbacks[13];  // job data, 1, extra
    CallbackArray<const LogEntry&, int, bool> log;                     // entry, log type, is main thread
    CallbackArray<RuntimeSceneManager*, ZelkoScene*, ZelkoScene*> activeSceneChanged;
    CallbackArray<void*, void*> sceneManagerArray61;
    CallbackArray<void*, void*, void*, int> cullingJobs;               // context, two outputs, pass
    CallbackArray<> lightProbesChanged;
    CallbackArray<bool> loadingStep;
    CallbackArray<int> gfxDeviceEvent;
};

GlobalCallbacks& GetGlobalCallbacks();

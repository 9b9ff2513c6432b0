#pragma once
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class LightmapSettings;
class Renderer;
struct ColorRGBAf;

// The realtime global-illumination runtime as the engine reaches it through GetIEnlighten; null
// until the GI module has made its manager and again after its cleanup. Main thread, except
// PauseUpdates, which the scene-loading thread calls.
class IEnlighten
{
public:
    virtual ~IEnlighten() {}
    // A renderer with a realtime lightmap changed its emission colour; true when the kit took it.
    virtual bool UpdateRendererEmissiveColor(Renderer* renderer, const ColorRGBAf& color) = 0;
    // Queues the renderer's system for an albedo render; false when it has none.
    virtual bool QueueAlbedoRenderForRenderer(int rendererInstanceID) = 0;
    // A scene was integrated with that load mode (the lighting merge has run).
    virtual void OnSceneLoaded(int sceneHandle, int loadMode) = 0;
    // Makes the realtime systems and probe sets match the scene mapping: the scene's data from
    // its GI folder after a load (additive or not), or dropped after an unload (additive false,
    // empty folder).
    virtual void UpdateSceneSystems(int sceneHandle, bool additive, const core::string& giFolder) = 0;
    // Loads the loading scene's GI data within budgetMs; true once all of it is loaded (realtime
    // GI then runs again).
    virtual bool PreloadSceneData(int budgetMs, int sceneHandle, LightmapSettings* settings, void* unused) = 0;
    virtual void QueueAlbedoRenderForAllSystems() = 0;
    // The next frame sends the environment again.
    virtual void InvalidateEnvironment() = 0;
    // Realtime GI stays idle until PreloadSceneData answers true (a scene load started).
    virtual void PauseUpdates() = 0;
    virtual void Reserved8() = 0;
    // Whether every realtime system's output textures hold a finished update (realtime
    // reflection probes captured once wait for it).
    virtual bool AreOutputsReady() = 0;
    virtual bool GetSynchronousMode() = 0;
    virtual void SetSynchronousMode(bool synchronous) = 0;
    virtual int GetEnvironmentResolution() = 0;
    // Sends these environment values (6 x R x R texels of four floats); none resets the
    // environment hash. False for another count.
    virtual bool SetEnvironmentData(const dynamic_array<float>& values) = 0;
};

#pragma once
#include "Runtime/Utilities/CoreString.h"

class Object;
struct ColorRGBAf;

// The realtime global-illumination runtime as the engine reaches it through GetIEnlighten; null
// while none is installed (this engine installs none). Main thread only.
class IEnlighten
{
public:
    virtual ~IEnlighten() {}
    // A renderer with a realtime lightmap changed its emission colour.
    virtual void SetRendererEmission(const Object& renderer, const ColorRGBAf& emission) = 0;
    // A scene was integrated with that load mode (the lighting merge has run).
    virtual void OnSceneLoaded(int sceneHandle, int loadMode) = 0;
    // Makes the realtime systems and probe sets match the scene mapping: the scene's data from
    // its GI folder after a load (additive or not), or dropped after an unload (additive false,
    // empty folder).
    virtual void UpdateSceneSystems(int sceneHandle, bool additive, const core::string& giFolder) = 0;
    // Whether every realtime system's output textures hold a finished update (realtime
    // reflection probes captured once wait for it).
    virtual bool AreOutputsReady() = 0;
};

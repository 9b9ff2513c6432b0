#pragma once
// Plays the scene's first source clip of the sound effects on its object's audio source at start.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;

struct SceneSound : ZelkoEngine::MonoBehaviour
{
    SoundEffects* sounds;
    SceneRegistry* registry;
    void Start();
    ZELKO_MANAGED_CLASS();
};

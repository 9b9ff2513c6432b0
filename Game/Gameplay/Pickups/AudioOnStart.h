#pragma once
// Plays its object's audio source once at start when the saved settings have sound on. Main
// thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;

struct AudioOnStart : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    void Start();
    void Update() {}
    ZELKO_MANAGED_CLASS();
};

#pragma once
// Sets its object pulsing in scale at start (a looping wobble scale tween of 2 s). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;

struct StartPulse : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    void Start();
    ZELKO_MANAGED_CLASS();
};

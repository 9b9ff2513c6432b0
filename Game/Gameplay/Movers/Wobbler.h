#pragma once
// Rocks its object with a looping rotation tween started once at start. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct Wobbler : ZelkoEngine::MonoBehaviour
{
    void Start();
    ZELKO_MANAGED_CLASS();
};

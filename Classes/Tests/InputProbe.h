#pragma once
// A behaviour of the process tests: every frame it logs what the scripts see of the touches and
// the acceleration, one line a frame. A managed class of the game's scripts assembly; main
// thread only.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct InputProbe : ZelkoEngine::MonoBehaviour
{
    void Update();
    ZELKO_MANAGED_CLASS();
};

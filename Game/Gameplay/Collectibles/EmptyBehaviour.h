#pragma once
// A behaviour without content that scenes carry.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct EmptyBehaviour : ZelkoEngine::MonoBehaviour
{
    void Start() {}
    void Update() {}
    ZELKO_MANAGED_CLASS();
};

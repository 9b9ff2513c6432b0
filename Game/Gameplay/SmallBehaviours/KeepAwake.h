#pragma once
// Keeps the screen from going to sleep, set once at start.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct KeepAwake : ZelkoEngine::MonoBehaviour
{
    void Start();
    ZELKO_MANAGED_CLASS();
};

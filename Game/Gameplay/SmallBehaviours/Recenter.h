#pragma once
// Moves its object to (0, 1, 0) on request. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct Recenter : ZelkoEngine::MonoBehaviour
{
    void MoveToOrigin();
    ZELKO_MANAGED_CLASS();
};

#pragma once
// An empty behaviour that only marks the object it sits on, for others to find by component.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct MarkerBehaviour : ZelkoEngine::MonoBehaviour
{
    ZELKO_MANAGED_CLASS();
};

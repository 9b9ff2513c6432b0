#pragma once
// Marks its object's place in the editor view with a magenta wire sphere; no part in play.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct GizmoMarker : ZelkoEngine::MonoBehaviour
{
    void OnDrawGizmos();
    ZELKO_MANAGED_CLASS();
};

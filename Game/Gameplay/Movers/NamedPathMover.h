#pragma once
// Sends its object along a named path of the tweening kit on request. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct NamedPathMover : ZelkoEngine::MonoBehaviour
{
    void Start() {}
    void Update() {}
    // Nothing for an empty name; otherwise the object is put at the path's first point and moved
    // along it. A name no path has stops it with the null-reference error (the kit logs why).
    void MoveAlong(ManagedString* pathName, int32_t loop, int32_t easing, bool flag, float time, float delay);
    ZELKO_MANAGED_CLASS();
};

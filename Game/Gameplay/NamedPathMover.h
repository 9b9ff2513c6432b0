#pragma once
// Small behaviours that move or turn their own object with one tween of the tweening kit:
// NamedPathMover sends it along a named path, SwingBase turns an actor's base once round (or to an
// angle) and puts it back, LoopSpinner spins it until stopped, Wobbler rocks it, and
// DelayedAxisMove moves it on one axis to a target's coordinate once its countdown has run out.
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

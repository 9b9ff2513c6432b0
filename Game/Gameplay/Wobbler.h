#pragma once
// Small behaviours that move or turn their own object with one tween of the tweening kit:
// NamedPathMover sends it along a named path, SwingBase turns an actor's base once round (or to an
// angle) and puts it back, LoopSpinner spins it until stopped, Wobbler rocks it, and
// DelayedAxisMove moves it on one axis to a target's coordinate once its countdown has run out.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct Wobbler : ZelkoEngine::MonoBehaviour
{
    void Start();
    ZELKO_MANAGED_CLASS();
};

#pragma once
// Small behaviours that move or turn their own object with one tween of the tweening kit:
// NamedPathMover sends it along a named path, SwingBase turns an actor's base once round (or to an
// angle) and puts it back, LoopSpinner spins it until stopped, Wobbler rocks it, and
// DelayedAxisMove moves it on one axis to a target's coordinate once its countdown has run out.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct LoopSpinner : ZelkoEngine::MonoBehaviour
{
    ManagedString* axisKey;
    float amount;
    int32_t easing;
    bool autoStart;
    bool running;

    void Ctor();
    void Start();
    // One turn tween looping forever; nothing while one runs.
    void Spin();
    void Stop();
    ZELKO_MANAGED_CLASS();
};

#pragma once
// Small behaviours that move or turn their own object with one tween of the tweening kit:
// NamedPathMover sends it along a named path, SwingBase turns an actor's base once round (or to an
// angle) and puts it back, LoopSpinner spins it until stopped, Wobbler rocks it, and
// DelayedAxisMove moves it on one axis to a target's coordinate once its countdown has run out.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct DelayedAxisMove : ZelkoEngine::MonoBehaviour
{
    float delay;
    float time;
    ZelkoEngine::Transform* target;
    ManagedString* axis;
    float countdown;
    bool done;
    bool armed;

    void Ctor();
    void Start() {}
    void Arm(bool armedNow, float moveTime, ZelkoEngine::Transform* moveTarget, ManagedString* axisName, float wait);
    // Counts down while armed; at 0 it moves once to the target's coordinate on the axis (an axis
    // text of no axis gives the move up).
    void Update();
    ZELKO_MANAGED_CLASS();
};

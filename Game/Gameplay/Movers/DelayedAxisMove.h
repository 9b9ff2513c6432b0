#pragma once
// Once armed, counts down and then moves its object on one axis to a target's coordinate with one
// tween. Main thread, per frame.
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

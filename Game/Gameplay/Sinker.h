#pragma once
// Scene behaviours that move level objects through the tweening kit: SwingMover swings its object
// between two angles, RailMover slides a mover along the points of a rail (its stops evenly
// spaced), AxisMover moves a target on one axis between two values, Sinker sinks its object while
// armed, and PathFollower sends actors along named paths (timed from the path's length and the
// actor type's walking speed when no time is given). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct Sinker : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Vector3 startPosition;
    bool armed;

    void Start();
    void Update();
    void Arm() { armed = true; }
    void ResetPosition();
    ZELKO_MANAGED_CLASS();
};

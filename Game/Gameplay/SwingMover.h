#pragma once
// Scene behaviours that move level objects through the tweening kit: SwingMover swings its object
// between two angles, RailMover slides a mover along the points of a rail (its stops evenly
// spaced), AxisMover moves a target on one axis between two values, Sinker sinks its object while
// armed, and PathFollower sends actors along named paths (timed from the path's length and the
// actor type's walking speed when no time is given). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SwingMover : ZelkoEngine::MonoBehaviour
{
    float swingAmount;

    void Ctor() { swingAmount = 40.0f; }
    void SwingNegative();
    void SwingPositive();
    void SwingCenter();
    ZELKO_MANAGED_CLASS();
};

#pragma once
// Scene behaviours that move level objects through the tweening kit: SwingMover swings its object
// between two angles, RailMover slides a mover along the points of a rail (its stops evenly
// spaced), AxisMover moves a target on one axis between two values, Sinker sinks its object while
// armed, and PathFollower sends actors along named paths (timed from the path's length and the
// actor type's walking speed when no time is given). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct RailMover : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* pathRoot;
    ManagedString* tweenName;
    ZelkoEngine::GameObject* mover;
    float slideTime;
    int32_t easeKind;
    int32_t loopKind;
    ManagedArrayOf<float>* stopTimes;
    ManagedArrayOf<ZelkoEngine::Transform*>* railPoints;
    float percent;
    float step;

    void Ctor();
    // The rail points from the children named "<anything>-<n>" (point n); the stops are
    // 1 / (points - 1) apart, and 0 with fewer than two points.
    void Start();
    void Update();
    void SlideTo(float fraction);
    void SetPercent(float value) { percent = value; }
    void GoToStop(int32_t stop);
    ZELKO_MANAGED_CLASS();
};

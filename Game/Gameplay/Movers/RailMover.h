#pragma once
// Slides a mover along the points of a rail (its stops evenly spaced) with a tween, to a fraction
// or a stop on request. Main thread.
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

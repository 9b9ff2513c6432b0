#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Moves its object between the numbered stops of a kit path: stop n is the fraction n x step,
// reached in the time at index n - 1 of its list (2 s without one).
struct RailStopMover : ZelkoEngine::MonoBehaviour
{
    ManagedString* pathName;
    ManagedString* tweenName;
    ManagedArrayOf<float>* stopTimes;
    float step;
    float percent;

    void Update();
    void GoToStop(int32_t stop);
    void SetPercent(float value) { percent = value; }
    ZELKO_MANAGED_CLASS();
};

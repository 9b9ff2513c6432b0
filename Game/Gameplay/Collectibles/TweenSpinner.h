#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Spins its object with a looping whole-turn tween while asked to.
struct TweenSpinner : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Vector3 amount;
    bool spinning;

    void StartSpin();
    void StopSpin();
    ZELKO_MANAGED_CLASS();
};

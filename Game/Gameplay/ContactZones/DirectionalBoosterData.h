#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// The same data as the booster, acting on nothing.
struct DirectionalBoosterData : ZelkoEngine::MonoBehaviour
{
    float pushForce;
    ZelkoEngine::Vector3 direction;
    float maxSpeedAlong;
    float maxSpeedAgainst;

    void Ctor();
    ZELKO_MANAGED_CLASS();
};

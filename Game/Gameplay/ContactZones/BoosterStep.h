#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// The booster's rule for one body: the force to add and the velocity to set (changed tells
// whether to set it), from its velocity v and mass.
struct BoosterStep
{
    ZelkoEngine::Vector3 force;
    bool push;
    ZelkoEngine::Vector3 velocity;
    bool changed;
};

#pragma once
// The level's bonus chances for the two sides, which the actors' hit resolvers read. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct HitChanceSettings : ZelkoEngine::MonoBehaviour
{
    float chanceSide0;
    float chanceSide1;

    void Ctor();
    ZELKO_MANAGED_CLASS();
};

#pragma once
// SpinLoop turns it from the start on (by default one turn a second about y, forever). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SpinLoop : ZelkoEngine::MonoBehaviour
{
    ManagedString* axisKey;
    float amount;
    float time;
    int32_t easing;
    int32_t loop;

    void Ctor();
    void Start();
    ZELKO_MANAGED_CLASS();
};

#pragma once
// SwingSpinner turns it `amount` turns, waits `delay` after each turn ends (the kit's completion
// calls Rearm) and turns again, alternating direction with `invert`. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SwingSpinner : ZelkoEngine::MonoBehaviour
{
    ManagedString* axisKey;
    float amount;
    float time;
    float delay;
    bool invert;
    int32_t easing;
    int32_t loop;
    float timer;
    bool busy;
    float current;

    void Ctor();
    void Start();
    void Update();
    void Spin();
    void Rearm();
    ZELKO_MANAGED_CLASS();
};

#pragma once
// Spins its object with one endless turn tween (from start when autoStart is set) until stopped.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct LoopSpinner : ZelkoEngine::MonoBehaviour
{
    ManagedString* axisKey;
    float amount;
    int32_t easing;
    bool autoStart;
    bool running;

    void Ctor();
    void Start();
    // One turn tween looping forever; nothing while one runs.
    void Spin();
    void Stop();
    ZELKO_MANAGED_CLASS();
};

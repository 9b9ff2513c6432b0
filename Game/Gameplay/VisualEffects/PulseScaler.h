#pragma once
// A twinkling scale: its object pulses small for a random while, then big for bigTime, per frame;
// Flash starts a big pulse at once. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct PulseScaler : ZelkoEngine::MonoBehaviour
{
    float bigTime;
    float smallBase;
    float timer;
    bool isBig;

    void Ctor();
    void Start() { Reset(); }
    void Reset();
    void Update();
    void Flash();
    ZELKO_MANAGED_CLASS();
};

#pragma once
// Sinks its object each frame while armed and puts it back at its start position on request.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct Sinker : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Vector3 startPosition;
    bool armed;

    void Start();
    void Update();
    void Arm() { armed = true; }
    void ResetPosition();
    ZELKO_MANAGED_CLASS();
};

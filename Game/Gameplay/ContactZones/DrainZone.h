#pragma once
// Holds a ball that enters at a slow sinking speed for holdTime, then has it respawned; also
// collects the props that fall in. Its timer is shared by the bodies inside. Trigger callbacks.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

struct DrainZone : ZelkoEngine::MonoBehaviour
{
    float maxSpeed;
    float holdTime;
    float timer;

    void Ctor();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider*) {}
    ZELKO_MANAGED_CLASS();
};

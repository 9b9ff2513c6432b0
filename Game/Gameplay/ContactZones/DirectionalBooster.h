#pragma once
// Pushes the balls inside it along `direction` with pushForce, capping their speed along and
// against it (the booster step of ContactZones.h). Main thread, in trigger callbacks.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

struct DirectionalBooster : ZelkoEngine::MonoBehaviour
{
    float pushForce;
    ZelkoEngine::Vector3 direction;
    float maxSpeedAlong;
    float maxSpeedAgainst;

    void Ctor();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

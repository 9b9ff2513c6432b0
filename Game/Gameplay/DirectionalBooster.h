#pragma once
// Trigger volumes and pads that act on the balls (and a few other tagged bodies) touching them:
// lifts, speed caps, damping, drains that hand balls back, boosters along a direction, tilt boosts,
// a field that pulls toward its centre and a bumper that kicks along its facing. They react only to
// the trigger messages; a zone's timers and allowances are shared by every body inside it. A tagged
// body missing the component a zone uses ends that call with the runtime's null-reference error.
// Main thread, inside the physics step's trigger callbacks.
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

#pragma once
// Trigger volumes and pads that act on the balls (and a few other tagged bodies) touching them:
// lifts, speed caps, damping, drains that hand balls back, boosters along a direction, tilt
// boosts, a field that pulls toward its centre and a bumper that kicks along its facing. They
// react only to the trigger messages; a zone's timers and allowances are shared by every body
// inside it. A tagged body missing the component a zone uses ends that call with the runtime's
// null-reference error. Main thread, inside the physics step's trigger callbacks.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
struct Collider;
}

namespace ZelkoEngine
{
struct AudioClip;
}

struct VelocityChanger : ZelkoEngine::MonoBehaviour
{
    void Start() {}
    void Update() {}
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider*) {}
    ZELKO_MANAGED_CLASS();
};

struct SpeedCapZone : ZelkoEngine::MonoBehaviour
{
    float baseSpeed;
    float bonusLeft;
    float bonusSpeed;

    void Ctor();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

struct DampingZone : ZelkoEngine::MonoBehaviour
{
    float baseSpeed;
    float bonusSpeed;

    void Ctor();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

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

// The same data as the booster, acting on nothing.
struct DirectionalBoosterData : ZelkoEngine::MonoBehaviour
{
    float pushForce;
    ZelkoEngine::Vector3 direction;
    float maxSpeedAlong;
    float maxSpeedAgainst;

    void Ctor();
    ZELKO_MANAGED_CLASS();
};

struct TiltBoostZone : ZelkoEngine::MonoBehaviour
{
    int32_t multiplier;

    void Ctor() { multiplier = 2; }
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);

private:
    void Boost(ZelkoEngine::Component* other);

public:
    ZELKO_MANAGED_CLASS();
};

struct ForceField : ZelkoEngine::MonoBehaviour
{
    float force;
    bool active;
    float rearmDelay;
    float countdown;

    void Ctor();
    void Update();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    // The pull goes on while paused: only the re-arm timing changes.
    void PauseFor(float seconds);
    ZELKO_MANAGED_CLASS();
};

struct Bumper : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::AudioClip* hitClip;
    float force;

    void Ctor() { force = 700.0f; }
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

// The booster's rule for one body: the force to add and the velocity to set (changed tells
// whether to set it), from its velocity v and mass.
struct BoosterStep
{
    ZelkoEngine::Vector3 force;
    bool push;
    ZelkoEngine::Vector3 velocity;
    bool changed;
};
BoosterStep ComputeBoosterStep(ZelkoEngine::Vector3 direction, float maxSpeedAlong, float maxSpeedAgainst, ZelkoEngine::Vector3 v, float mass);

#pragma once
// Turns the actor's base (swingTime) when a ball comes near, and keeps the ball from colliding
// with the actor meanwhile. Main thread, in the trigger callback and a coroutine.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

struct SwingTrigger : ZelkoEngine::MonoBehaviour
{
    float swingTime;

    void Ctor() { swingTime = 0.2f; }
    void Start() {}
    void Update() {}
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    System::Collections::IEnumerator* IgnoreActorCollision(ZelkoEngine::GameObject* ball);
    ZELKO_MANAGED_CLASS();
};

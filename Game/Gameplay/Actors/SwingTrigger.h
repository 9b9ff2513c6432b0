#pragma once
// Turns the actor's base (swingTime) when a ball comes near while the actor is idle, and pauses
// the ball's collisions with the actor for 1.5 s. Main thread, in the trigger callback.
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

#pragma once
// The trigger props that move what enters them: Teleporter hands an entering ball to its partner
// (the spawner replaces it there, half a unit up, keeping its state) and locks the partner for its
// cooldown so the ball is not sent straight back. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

struct Teleporter : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* partner;
    float cooldown;
    float timer;
    bool ready;

    void Ctor();
    void Start() {}
    void Update();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void Lock();
    ZELKO_MANAGED_CLASS();
};

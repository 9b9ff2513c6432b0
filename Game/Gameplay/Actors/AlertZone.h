#pragma once
// AlertZone holds an actor in its alert stance while balls are near.
#include "Game/Gameplay/GameObjectList.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

// A trigger child of an actor.
struct AlertZone : ZelkoEngine::MonoBehaviour
{
    GameObjectList* balls;

    void Start();
    void Update();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

#pragma once
// Keeps the balls inside its volume and makes its actor follow the nearest one each frame; with
// none left the actor stops following. Main thread.
#include "Game/Gameplay/GameObjectList.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}
struct ActorController;
struct HomeZone;

struct BallChaser : ZelkoEngine::MonoBehaviour
{
    ActorController* actor;
    HomeZone* homeZone;
    GameObjectList* balls;

    void Start();
    void Update();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

#pragma once
// BallChaser makes an actor follow the nearest ball inside its volume and HomeZone puts it back
// home.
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

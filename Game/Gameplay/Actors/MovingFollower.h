#pragma once
// MovingFollower makes an idle actor shuffle along one world axis (z or x, by the kit's axis names)
// to stay in line with the nearest ball inside its watch zone, within `range` of where it started
// and outside a dead zone, and walk back home when the zone is empty. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ActorController;
struct GameObjectList;
struct SceneRegistry;

struct MovingFollower : ZelkoEngine::MonoBehaviour
{
    float range;
    float deadZone;
    ManagedString* axis;
    ActorController* actor;
    float startCoordinate;
    float returnFactor;
    float followFactor;
    float lastLevelFactor;
    float otherLevelFactor;
    SceneRegistry* registry;
    GameObjectList* balls;

    void Ctor();
    void Start();
    void Update();
    void AddBall(ZelkoEngine::GameObject* ball);
    void RemoveBall(ZelkoEngine::GameObject* ball);
    ZELKO_MANAGED_CLASS();
};

#pragma once
// Counts the pickups under the level's counted parent and grants its reward once all are taken.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct CollectionReward;
struct CollectCounterScreen;
struct SceneRegistry;

struct ChildCounter : ZelkoEngine::MonoBehaviour
{
    CollectionReward* reward;
    int32_t total;
    int32_t count;
    CollectCounterScreen* display;
    ZelkoEngine::GameObject* parent;
    SceneRegistry* registry;

    void Start() { Init(); }
    void Init();
    void Collect();
    void CheckComplete();
    ZELKO_MANAGED_CLASS();
};

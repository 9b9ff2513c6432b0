#pragma once
// Counts the pickups under the level's counted parent and marks the stage's numbered items in the
// saved level items. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct CollectCounterScreen;
struct LevelItemsRecord;
struct LevelResults;
struct SceneRegistry;

struct ChildCounterA : ZelkoEngine::MonoBehaviour
{
    int32_t total;
    int32_t count;
    CollectCounterScreen* display;
    ZelkoEngine::GameObject* parent;
    SceneRegistry* registry;
    bool initialised;
    LevelResults* results;
    LevelItemsRecord* items;

    void Start() { Init(); }
    void Init();
    void Collect();
    // Items are numbered from 1; IndexOutOfRangeException outside the stage's items.
    bool IsItemCollected(int32_t item);
    void SetItemCollected(int32_t item, bool value);
    ZELKO_MANAGED_CLASS();
};

#pragma once
// CollectedItemSpawner removes its placeholder when the collected item's named flag is set;
// otherwise it asks for the item and polls each frame until the session state holds one, then
// spawns the item at its point when the item was granted, once. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ProgressFacade;
struct SceneRegistry;
struct SessionState;

struct CollectedItemSpawner : ZelkoEngine::MonoBehaviour
{
    // The named flag that says the item was collected.
    static constexpr int32_t kCollectedFlag = 10;

    ZelkoEngine::GameObject* itemPrefab;
    ZelkoEngine::Transform* spawnPoint;
    ZelkoEngine::GameObject* placeholder;
    SceneRegistry* registry;
    ProgressFacade* progress;
    SessionState* sessionState;
    bool done;

    void Start();
    void Update();
    ZELKO_MANAGED_CLASS();
};

#pragma once
// Drops weighted random pickups from its entries between its two guards, on a timer kept by the
// per-frame update. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/LevelProps/SpawnEntry.h"

struct SceneRegistry;
struct TagScanner;

struct CollectibleSpawner : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<SpawnEntry*>* entries;
    float interval;
    float firstDelay;
    ZelkoEngine::GameObject* guardA;
    ZelkoEngine::GameObject* guardB;
    float timer;
    bool started;
    TagScanner* root;
    SceneRegistry* registry;

    void Ctor();
    void Start();
    // The first spawn firstDelay seconds after start (with the guards' start clip), then one
    // every interval.
    void Update();
    ZELKO_MANAGED_CLASS();
};

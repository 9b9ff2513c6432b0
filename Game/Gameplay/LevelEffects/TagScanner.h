#pragma once
// TagScanner hands the effect spawner and the points counter to the tagged pickups under it and
// counts for the results. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/LevelEffects/EffectSpawner.h"
#include "Game/Gameplay/LevelEffects/GoalCounter.h"

struct SceneRegistry;

struct TagScanner : ZelkoEngine::MonoBehaviour
{
    EffectSpawner* effects;
    GoalCounter* points;
    int32_t count;
    SceneRegistry* registry;

    void Awake();
    void Start();
    int32_t GetCount() { return count; }
    void Increment() { count += 1; }
    // Hands the effect spawner and points counter to the pickup on the object (the collectible
    // root's adoption of a spawned pickup).
    void Adopt(ZelkoEngine::GameObject* spawned);
    ZELKO_MANAGED_CLASS();
};

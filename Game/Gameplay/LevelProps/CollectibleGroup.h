#pragma once
// CollectibleGroup hands the effect spawner and points counter on to the pickups under it. Main
// thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct EffectSpawner;
struct GoalCounter;

struct CollectibleGroup : ZelkoEngine::MonoBehaviour
{
    EffectSpawner* effects;
    GoalCounter* counter;

    void SetEffects(EffectSpawner* value) { effects = value; }
    void SetCounter(GoalCounter* value) { counter = value; }
    // Passes both on to its children by the pickup and pickup-group tags, groups recursively.
    void Distribute();
    ZELKO_MANAGED_CLASS();
};

// Gives the pickups among the parent's children (by the pickup tag) the two services, and lets
// the pickup groups among them (by the group tag) scan their own children the same way.
void HandOutPickupServices(ZelkoEngine::Transform* parent, EffectSpawner* effects, GoalCounter* points);

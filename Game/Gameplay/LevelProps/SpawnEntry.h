#pragma once
// One entry of a CollectibleSpawner: a pickup prefab and its weight in the random draw.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SpawnEntry : ManagedObject
{
    ZelkoEngine::GameObject* prefab;
    float weight;
    ZELKO_MANAGED_CLASS();
};

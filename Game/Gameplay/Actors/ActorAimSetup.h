#pragma once
// Writes each listed actor's aim type at start and its aim target: the entry's own, or else the
// first target of the other side found by the registry. Main thread.
#include "Game/Gameplay/Actors/ActorAimEntry.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;

struct ActorAimSetup : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ActorAimEntry*>* entries;
    SceneRegistry* registry;
    void Start();
    ZELKO_MANAGED_CLASS();
};

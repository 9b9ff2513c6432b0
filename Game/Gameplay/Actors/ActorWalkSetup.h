#pragma once
// Writes each listed actor's walk type at start. Main thread.
#include "Game/Gameplay/Actors/ActorValueEntry.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ActorWalkSetup : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ActorValueEntry*>* entries;
    void Start();
    ZELKO_MANAGED_CLASS();
};

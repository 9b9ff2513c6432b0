#pragma once
// Writes each listed actor's type-table index at start. Main thread.
#include "Game/Gameplay/Actors/ActorValueEntry.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ActorTypeSetup : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ActorValueEntry*>* entries;
    void Start();
    ZELKO_MANAGED_CLASS();
};

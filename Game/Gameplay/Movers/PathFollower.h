#pragma once
// Sends actors along named paths at start (timed from the path's length and the actor type's
// walking speed when no time is given), with side A's or side B's extra time. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/Movers/PathEntry.h"

struct PathFollower : ZelkoEngine::MonoBehaviour
{
    float extraTimeA;
    float extraTimeB;
    ManagedArrayOf<PathEntry*>* pathsA;
    ManagedArrayOf<PathEntry*>* pathsB;

    void Start();
    void StartPath(PathEntry* entry, float extra);
    ZELKO_MANAGED_CLASS();
};

#pragma once
// The saved counters: levels finished, won, lost and left, goals, credits, the tagged total and
// the play times in seconds. Plain data the save manager stores as one JSON object; main thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

struct CountersRecord : ManagedObject
{
    int32_t LevelsFinished;
    int32_t LevelsWon;
    int32_t LevelsLost;
    int32_t LevelsLeft;
    int32_t GoalsScored;
    int32_t Credits;
    int32_t TaggedTotal;
    float LevelPlayTime; // seconds
    float StagePlayTime;
    ZELKO_MANAGED_CLASS();
};

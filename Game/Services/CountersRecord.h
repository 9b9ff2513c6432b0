#pragma once
// The game's saved records: plain data without behaviour, each stored by the save manager as one
// JSON object text under its own key. A new record has every number 0, every flag false and every
// reference null until the save manager fills it. Main thread.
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

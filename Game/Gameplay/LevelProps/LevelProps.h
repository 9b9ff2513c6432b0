#pragma once
// The weighted draw of the collectible spawner: which entry a random number picks.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/LevelProps/SpawnEntry.h"

// The entry a draw r in [0, 1) picks: the first whose running weight sum passes r; -1 when r is
// not below the total.
int32_t PickSpawnEntry(ManagedArrayOf<SpawnEntry*>* entries, float r);

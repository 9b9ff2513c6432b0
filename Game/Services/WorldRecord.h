/*
 * Groups a world's id with its arrays of level records and level-items records in one managed
 * object.
 */
#pragma once
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"

// Stored once per world.
struct WorldRecord : ManagedObject
{
    int32_t Id; // 1 to 7
    ManagedArrayOf<LevelRecord*>* Levels; // 10
    ManagedArrayOf<LevelItemsRecord*>* Stages; // 2
    ZELKO_MANAGED_CLASS();
};

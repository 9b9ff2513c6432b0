#pragma once
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

// The kept result of one regular level.
struct LevelRecord : ManagedObject
{
    int32_t Level; // 1 to 10 within the world
    int32_t PlayerGoals;
    int32_t OpponentGoals;
    int32_t Points;
    int32_t TargetPoints;
    int32_t Spare; // stored and read back, never set by the game
    bool IsDefault; // false once made from a level result
    ZELKO_MANAGED_CLASS();
};

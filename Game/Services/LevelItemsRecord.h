#pragma once
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

// The collectible items of one stage.
struct LevelItemsRecord : ManagedObject
{
    int32_t Stage; // 1 or 2
    ManagedArrayOf<bool>* Collected; // 10
    ZELKO_MANAGED_CLASS();
};

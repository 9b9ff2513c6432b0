#pragma once
// One world's saved entry: its number and whether it is locked. Plain data, main thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

struct EntryRecord : ManagedObject
{
    int32_t Id; // the world number
    bool Locked;
    ZELKO_MANAGED_CLASS();
};

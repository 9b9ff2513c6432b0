#pragma once
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

// One flag per achievement or unlock id.
struct UnlockFlagsRecord : ManagedObject
{
    ManagedArrayOf<bool>* Flags; // 36
    ZELKO_MANAGED_CLASS();
};

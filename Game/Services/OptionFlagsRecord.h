#pragma once
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

// One flag per OnceFlagId member.
struct OptionFlagsRecord : ManagedObject
{
    ManagedArrayOf<bool>* Flags;
    ZELKO_MANAGED_CLASS();
};

#pragma once
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

// One flag per NamedFlagId member.
struct NamedFlagsRecord : ManagedObject
{
    ManagedArrayOf<bool>* Flags;
    ZELKO_MANAGED_CLASS();
};

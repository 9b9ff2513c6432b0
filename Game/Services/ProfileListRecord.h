#pragma once
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Game/Services/ProfileRecord.h"

// With nothing stored the list has no array (null), not an empty one.
struct ProfileListRecord : ManagedObject
{
    ManagedArrayOf<ProfileRecord*>* Profiles;
    ZELKO_MANAGED_CLASS();
};

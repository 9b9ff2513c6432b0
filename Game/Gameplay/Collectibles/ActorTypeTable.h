#pragma once
// ActorTypeTable holds the per-actor-type constants. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Seven values per table, one per actor type; IndexOutOfRangeException outside 0 to 6.
struct ActorTypeTable : ManagedObject
{
    static float GetHitForce(int32_t type);
    static float GetWalkSpeed(int32_t type);
    static float GetAimSpread(int32_t type);
    ZELKO_MANAGED_CLASS();
};

#pragma once
// One row of the actor set-up behaviours: an actor and the number to write into it.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ActorController;

struct ActorValueEntry : ManagedObject
{
    ActorController* actor;
    int32_t value;
    ZELKO_MANAGED_CLASS();
};

#pragma once
// One row of ActorAimSetup: an actor, its aim type and an optional aim target.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ActorController;

struct ActorAimEntry : ManagedObject
{
    ActorController* actor;
    int32_t value;
    ZelkoEngine::Transform* aimTarget;
    ZELKO_MANAGED_CLASS();
};

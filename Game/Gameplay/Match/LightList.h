#pragma once
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Light;
}

// List<Light>: the lights of a goal.
struct LightList : ManagedList<ZelkoEngine::Light*>
{
    ZELKO_MANAGED_CLASS();
};

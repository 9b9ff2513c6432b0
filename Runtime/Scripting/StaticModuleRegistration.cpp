#include "Runtime/Scripting/StaticModuleRegistration.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/GI/CoreModuleRuntimeTypes.h"

static void CoreModuleCallback() {}

void RegisterCoreModule()
{
    GetModuleRegistry().RegisterModule(&GetCoreModuleRuntimeTypes(), &CoreModuleCallback, &CoreModuleCallback, &CoreModuleCallback);
}

void RegisterStaticModules()
{
    RegisterCoreModule();
}

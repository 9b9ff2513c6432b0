/*
 * Hands out one descriptor with static lifetime, so callers may keep the reference.
 */
#include "Runtime/GI/CoreModuleRuntimeTypes.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"

static const ModuleDescriptor kCoreModuleRuntimeTypes = { nullptr, 0 };

const ModuleDescriptor& GetCoreModuleRuntimeTypes()
{
    return kCoreModuleRuntimeTypes;
}

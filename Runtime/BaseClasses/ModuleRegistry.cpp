/*
 * Collects the callbacks of the linked modules and starts them up once: modules register first,
 * then the initializers run, then the after-initialize callbacks.
 */
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

void* g_CommonScriptingTable[kCommonScriptingTableSize] = {};

// Cleanup callback alone: only the first user creates the registry.
static LazyStaticObject<ModuleRegistry> s_ModuleRegistry(kMemManager, nullptr, nullptr, false);

ModuleRegistryHooks& GetModuleRegistryHooks()
{
    // A function-local static is built on the first call, so code that installs a hook before main
    // does not depend on the order of static initialization.
    static ModuleRegistryHooks hooks;
    return hooks;
}

ModuleRegistry& GetModuleRegistry()
{
    return s_ModuleRegistry.GetOrCreate();
}

void ModuleRegistry::RegisterModule(const ModuleDescriptor* types, CallbackArray<>::Function registerCallback,
                                    CallbackArray<>::Function createCallback, CallbackArray<>::Function destroyCallback)
{
    // The callbacks are only stored here; none is called.
    moduleTypeLists.push_back(types);
    registerCallbacks.Register(registerCallback);
    createCallbacks.Register(createCallback);
    destroyCallbacks.Register(destroyCallback);
}

static void JobModuleCallback() {}

static const ModuleDescriptor kJobModuleTypes = { nullptr, 0 };

void ModuleRegistry::InitializeModules()
{
    if (initialized)
        return;
    RegisterModule(&kJobModuleTypes, &JobModuleCallback, &JobModuleCallback, &JobModuleCallback);
    if (GetModuleRegistryHooks().registerStaticModules != nullptr)
        GetModuleRegistryHooks().registerStaticModules();
    InitCleanupRegistry::RunInitializers();
    afterInitializeCallbacks.Invoke(*this);
    // Set last, so IsInitialized stays false while the initializers and callbacks run.
    initialized = true;
}

#pragma once
#include "Runtime/BaseClasses/CallbackArray.h"
#include "Runtime/Utilities/DynamicArray.h"

struct RTTI;

// A component class and the class it requires on the same game object.
struct ComponentRequirementPair
{
    const RTTI* component;
    const RTTI* required;
};

// A module's list of runtime-type requirement pairs, handed to the module registry.
struct ModuleDescriptor
{
    const ComponentRequirementPair* pairs;
    uint64_t count;
};

// The lifecycle callbacks of the statically linked engine modules and their runtime-type lists.
// Created on first use (its lazy record's lock makes exactly one) and destroyed by the registry's
// cleanup pass. Filled and invoked on the main thread during start-up and shutdown.
class ModuleRegistry
{
public:
    ModuleRegistry() : moduleTypeLists(kMemDynamicArray), initialized(false) {}

    // Registers one module: its type list, then its register, create and destroy callbacks.
    void RegisterModule(const ModuleDescriptor* types, CallbackArray<>::Function registerCallback,
                        CallbackArray<>::Function createCallback, CallbackArray<>::Function destroyCallback);
    // Registers the job module and every statically linked module, runs the initializers of the
    // init and cleanup registry and the after-initialize callbacks. Runs once.
    void InitializeModules();
    bool IsInitialized() const { return initialized; }

    CallbackArray<> createCallbacks;
    CallbackArray<> registerCallbacks;
    CallbackArray<> destroyCallbacks;
    CallbackArray<ModuleRegistry&> afterInitializeCallbacks;
    dynamic_array<const ModuleDescriptor*> moduleTypeLists;

private:
    bool initialized;
};

ModuleRegistry& GetModuleRegistry();

// What the scripting bridge, above this layer, does for the registry: it registers every statically
// linked module, in their fixed order. Installed before main when the bridge is linked; while null
// only the job module is registered. Written before main, read afterwards.
struct ModuleRegistryHooks
{
    void (*registerStaticModules)() = nullptr;
};
ModuleRegistryHooks& GetModuleRegistryHooks();

// The table of pointer-sized slots shared with the scripting bridge: 112 class handles, then
// native callback slots. Zero at load.
const int kCommonScriptingTableSize = 238;
const int kCommonScriptingClassCount = 112;
extern void* g_CommonScriptingTable[kCommonScriptingTableSize];

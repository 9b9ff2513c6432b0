#pragma once
#include <cstdint>

class RTTI;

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

// Registers every engine module built into the program with the module registry, in a fixed
// order. Called once, from ModuleRegistry::InitializeModules, on the main thread.
void RegisterStaticModules();
void RegisterCoreModule();

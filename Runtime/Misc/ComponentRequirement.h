#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

struct RTTI;
struct ModuleDescriptor;

// Which component classes a component class needs beside it, which it cannot live with, and
// which may appear more than once on one game object. Built once, on the first lookup, from the
// modules' requirement pairs and the fixed declarations; never changed afterwards. Main thread.

// A declaration of two classes by name: the first cannot share a game object with the second.
struct ComponentConflictDeclaration
{
    const char* component;
    const char* conflicting;
};

// Everything the tables are built from. The program's own set is the module registry's
// descriptors (the core module's first) with the fixed conflict and multiple-instance lists.
struct ComponentRuleDeclarations
{
    dynamic_array<const ModuleDescriptor*> modules;
    const ComponentConflictDeclaration* conflicts = nullptr;
    int conflictCount = 0;
    const char* const* multipleAllowed = nullptr;
    int multipleAllowedCount = 0;
};

ComponentRuleDeclarations GetProgramComponentRuleDeclarations();
// Empties the tables and fills them from the declarations; pairs and names of unregistered
// classes are ignored.
void BuildComponentRequirementTables(const ComponentRuleDeclarations& declarations);
// Builds from the program's declarations unless built already.
void EnsureComponentRequirementTablesBuilt();

// Sorted by record address, without duplicates; empty for a type without entries.
const dynamic_array<const RTTI*>& GetRequiredComponentTypes(const RTTI& type);
const dynamic_array<const RTTI*>& GetConflictingComponents(const RTTI& type);
bool AllowsMultipleComponents(const RTTI& type);

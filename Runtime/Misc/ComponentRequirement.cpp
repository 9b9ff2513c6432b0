/*
 * Builds and serves the tables of required, conflicting and multiply allowed component classes.
 * Each public query first makes sure the tables exist, filling them from the program's
 * declarations on first use. Requirement and conflict pairs are spread to derived classes during
 * the build, so a query is a single index by runtime type index, while the multiple-allowed set is
 * matched by exact class. Insertion and binary search both rely on the sets staying sorted by
 * record address. A rebuild empties the sets, so references from earlier queries must not be kept
 * across it.
 */
#include "Runtime/Misc/ComponentRequirement.h"
#include <algorithm>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Scripting/CoreModuleRuntimeTypes.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"

namespace
{
typedef dynamic_array<const RTTI*> TypeSet;

// The three tables; the two maps are indexed by runtime type index. Allocated by the registry's
// initialize pass, freed by its cleanup pass.
struct ComponentRequirementTables
{
    dynamic_array<TypeSet> requirements;
    dynamic_array<TypeSet> conflicts;
    TypeSet multipleAllowed;
    bool built = false;
};

LazyStaticObject<ComponentRequirementTables> s_Tables(kMemBaseObject, "Managers", "ComponentRequirementTables");

// One lasting empty set, so Lookup can hand out a reference even for a type outside the table.
const TypeSet& EmptySet()
{
    static const TypeSet empty;
    return empty;
}

// The type index becomes an array index later, so null and unnumbered types are dropped first.
bool IsRegistered(const RTTI* type)
{
    return type != nullptr && type->typeIndex != RTTI::kUndefinedTypeIndex;
}

void InsertSorted(TypeSet& set, const RTTI* type)
{
    // One search serves both purposes: it shows whether the record is already there and, if not,
    // where it goes without breaking the order.
    const RTTI** position = std::lower_bound(set.begin(), set.end(), type);
    if (position == set.end() || *position != type)
        set.insert(position, type);
}

// Adds `other` to the set of `component` and of every class derived from it.
void AddToDerived(dynamic_array<TypeSet>& table, const RTTI* component, const RTTI* other)
{
    if (!IsRegistered(component) || !IsRegistered(other))
        return;
    // A pair declared for a base class with two subclasses ends up in three sets, which spares
    // queries a walk up the base classes.
    dynamic_array<const RTTI*> derived(kMemTempAlloc);
    FindAllDerivedTypes(*component, derived, kFindDerivedTypesAll);
    for (const RTTI* type : derived)
        if (type->typeIndex < table.size())
            InsertSorted(table[type->typeIndex], other);
}

const TypeSet& Lookup(const dynamic_array<TypeSet>& table, const RTTI& type)
{
    return type.typeIndex < table.size() ? table[type.typeIndex] : EmptySet();
}

// The classes that may appear more than once on one game object.
const char* const kMultipleAllowedClasses[] = {
    "AudioSource", "MonoBehaviour", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
};
}

ComponentRuleDeclarations GetProgramComponentRuleDeclarations()
{
    ComponentRuleDeclarations declarations;
    declarations.modules.push_back(&GetCoreModuleRuntimeTypes());
    for (const ModuleDescriptor* module : GetModuleRegistry().moduleTypeLists)
        declarations.modules.push_back(module);
    declarations.multipleAllowed = kMultipleAllowedClasses;
    declarations.multipleAllowedCount = int(sizeof(kMultipleAllowedClasses) / sizeof(kMultipleAllowedClasses[0]));
    return declarations;
}

void BuildComponentRequirementTables(const ComponentRuleDeclarations& declarations)
{
    ComponentRequirementTables& tables = s_Tables.GetOrCreate();
    // The tables get one set per type numbered so far, so type indices must be assigned before
    // this runs. A type numbered later reads as having no entries.
    size_t typeCount = size_t(GetRuntimeTypeTable().count);
    tables.requirements.clear();
    tables.conflicts.clear();
    tables.multipleAllowed.clear();
    tables.requirements.resize_initialized(typeCount, TypeSet(kMemBaseObject));
    tables.conflicts.resize_initialized(typeCount, TypeSet(kMemBaseObject));

    for (const ModuleDescriptor* module : declarations.modules)
        if (module != nullptr)
            for (uint64_t i = 0; i < module->count; ++i)
                AddToDerived(tables.requirements, module->pairs[i].component, module->pairs[i].required);
    for (int i = 0; i < declarations.conflictCount; ++i)
        AddToDerived(tables.conflicts, FindTypeByName(declarations.conflicts[i].component),
                     FindTypeByName(declarations.conflicts[i].conflicting));
    for (int i = 0; i < declarations.multipleAllowedCount; ++i)
    {
        // Unlike the pairs above, the permission is not spread to derived classes: it holds for
        // the named class alone.
        const RTTI* type = FindTypeByName(declarations.multipleAllowed[i]);
        if (IsRegistered(type))
            InsertSorted(tables.multipleAllowed, type);
    }
    tables.built = true;
}

void EnsureComponentRequirementTablesBuilt()
{
    // GetOrCreate also guarantees that the Get calls after this one have an object to return.
    if (!s_Tables.GetOrCreate().built)
        BuildComponentRequirementTables(GetProgramComponentRuleDeclarations());
}

const dynamic_array<const RTTI*>& GetRequiredComponentTypes(const RTTI& type)
{
    EnsureComponentRequirementTablesBuilt();
    return Lookup(s_Tables.Get()->requirements, type);
}

const dynamic_array<const RTTI*>& GetConflictingComponents(const RTTI& type)
{
    EnsureComponentRequirementTablesBuilt();
    return Lookup(s_Tables.Get()->conflicts, type);
}

bool AllowsMultipleComponents(const RTTI& type)
{
    EnsureComponentRequirementTablesBuilt();
    const TypeSet& set = s_Tables.Get()->multipleAllowed;
    return std::binary_search(set.begin(), set.end(), &type);
}

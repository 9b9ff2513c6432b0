/*
 * Keeps the class records and numbers them so that a class and its descendants form one index
 * range. CreateTypeRegistry must run first; RegisterType then fills the maps by class ID and name,
 * and InitializeAllTypes builds a forest from the base pointers, numbers it depth first and fills
 * the runtime table and attribute sets. Lookups by ID and name work from registration on, while
 * derived-type and index queries need the numbering. Registered records belong to their
 * registrants; the registry owns only the placeholders for unknown IDs.
 */
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include <cstring>
#include <map>
#include "Runtime/Threading/ReaderWriterLock.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Utilities/OpenHashMap.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
struct TypeCallbacks
{
    TypeCallback initialize;
    TypeCallback postInitialize;
    TypeCallback cleanup;
};

// Keys are the records' own name pointers; the text is never copied.
struct ClassNameHash
{
    uint32_t operator()(const char* name) const { return HashFNV1a32(name); }
};

typedef std::map<int32_t, TypeCallbacks, std::less<int32_t>, StlAllocator<std::pair<const int32_t, TypeCallbacks>, kMemBaseObjectId> > CallbackMap;
typedef OpenHashMap<const char*, RTTI*, ClassNameHash> NameMap;
typedef OpenHashMap<int32_t, RTTI*> ClassIDMap;

// The lock guards placeholders alone, the one map that a lookup can also fill. The other maps
// change without a lock, so registration must not overlap their use.
struct TypeRegistryData
{
    RuntimeTypeTable* table;
    CallbackMap callbacks;
    NameMap names{kMemHashMap};
    ClassIDMap classIDs{kMemHashMap};
    ReaderWriterLock placeholderLock;
    ClassIDMap placeholders{kMemHashMap};
};

RuntimeTypeTable s_RuntimeTypeTable;
TypeRegistryData* s_Registry = nullptr;
TypeAttributeSet* s_AttributeSets = nullptr;

// Children form a linked list by position rather than by pointer, because the array may move as it
// grows; -1 ends a list.
struct TypeTreeNode
{
    RTTI* record;
    int32_t firstChild;
    int32_t nextSibling;
};

// Adds the base first, so a base precedes its derived classes in nodes. During the build typeIndex
// holds the node position, not the final number, and also marks the record as added.
void AddToForest(dynamic_array<TypeTreeNode>& nodes, RTTI* record)
{
    RTTI* base = const_cast<RTTI*>(record->base);
    if (base != nullptr && base->typeIndex == RTTI::kUndefinedTypeIndex)
        AddToForest(nodes, base);
    int32_t position = int32_t(nodes.size());
    nodes.push_back(TypeTreeNode{record, -1, -1});
    record->typeIndex = uint32_t(position);
    if (base == nullptr)
        return;
    // Taken only after push_back, which may move the array. Siblings end up in strcmp order
    // whatever order the hash map gives: GUIElement goes in front of GUILayer even if it is added
    // later.
    int32_t* link = &nodes[base->typeIndex].firstChild;
    while (*link != -1 && strcmp(nodes[*link].record->className, record->className) < 0)
        link = &nodes[*link].nextSibling;
    nodes[position].nextSibling = *link;
    *link = position;
}

// Places each child's subtree right after the previous one, so a subtree fills a range without
// gaps. With Transform at 38, RectTransform gets 38 + 1 = 39 and returns 1, so Transform's
// subtreeCount is 2.
uint32_t NumberSubtree(dynamic_array<TypeTreeNode>& nodes, int32_t node, uint32_t start)
{
    RTTI* record = nodes[node].record;
    record->typeIndex = start;
    uint32_t total = 1;
    for (int32_t child = nodes[node].firstChild; child != -1; child = nodes[child].nextSibling)
        total += NumberSubtree(nodes, child, start + total);
    record->subtreeCount = total;
    return total;
}

// Folds only A to Z. Strings of unequal length differ where the shorter one ends, so neither is
// read past its terminator.
bool EqualsIgnoringASCIICase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char ca = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? char(*b + 32) : *b;
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}
}

RuntimeTypeTable& GetRuntimeTypeTable()
{
    return s_RuntimeTypeTable;
}

// Links the caller's own object into the list, so it must outlive the list and be registered only
// once; a second time would close a loop. No registry is needed, so static constructors can call
// this before CreateTypeRegistry.
void RegisterTypeAttributeSet(TypeAttributeSet& set, const RTTI* attributeType)
{
    memset(set.bits, 0, sizeof(set.bits));
    set.attributeType = attributeType;
    set.next = s_AttributeSets;
    s_AttributeSets = &set;
}

TypeAttributeSet* GetTypeAttributeSetList()
{
    return s_AttributeSets;
}

void CreateTypeRegistry()
{
    void* memory = ZELKO_MALLOC_ALIGNED(kMemBaseObject, sizeof(TypeRegistryData), 16);
    s_Registry = new (memory) TypeRegistryData();
    s_Registry->table = &s_RuntimeTypeTable;
    s_RuntimeTypeTable.count = 0;
}

void DestroyTypeRegistry()
{
    if (s_Registry == nullptr)
        return;
    // GetOrCreateUnregisteredType allocated these records, and the map holds their addresses, so
    // they are freed before it is destroyed.
    for (ClassIDMap::iterator it = s_Registry->placeholders.begin(); it != s_Registry->placeholders.end(); ++it)
        ZELKO_FREE(kMemBaseObject, it->second);
    s_Registry->~TypeRegistryData();
    ZELKO_FREE(kMemBaseObject, s_Registry);
    s_Registry = nullptr;
    s_RuntimeTypeTable.count = 0;
}

bool IsTypeRegistryCreated()
{
    return s_Registry != nullptr;
}

void TypeRegistry::CheckClassIDConflict(int32_t classID, const char* className)
{
    ClassIDMap::iterator it = s_Registry->classIDs.Find(classID);
    if (it == s_Registry->classIDs.end())
        return;
    const core::string message = Format("ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
                                        classID, className, it->second->className);
    DebugStringToFile(message.c_str(), "", 0, kError | kFatal | kInternalError);
}

void RegisterType(const TypeRegistrationDesc& desc)
{
    const RTTI& init = desc.init;
    // Must come before the ID is stored, or every class would conflict with itself. After the
    // report the new record still replaces the old one under that ID.
    TypeRegistry::CheckClassIDConflict(init.persistentTypeID, init.className);
    *desc.destination = init;
    RTTI* record = desc.destination;
    s_Registry->classIDs[init.persistentTypeID] = record;
    if (desc.initialize != nullptr || desc.postInitialize != nullptr || desc.cleanup != nullptr)
        s_Registry->callbacks[init.persistentTypeID] = TypeCallbacks{desc.initialize, desc.postInitialize, desc.cleanup};
    // A stripped class can be found by its ID but not by its name.
    if (!init.isStripped)
        s_Registry->names[record->className] = record;
}

void RegisterSimpleType(int32_t classID, RTTI* destination, const char* name, const char* classNamespace)
{
    TypeRegistrationDesc desc;
    desc.init.className = name;
    desc.init.classNamespace = classNamespace;
    desc.init.persistentTypeID = classID;
    desc.init.size = 0;
    desc.destination = destination;
    RegisterType(desc);
}

void TypeRegistry::InitializeAllTypes()
{
    // Numbering again (classes registered after an earlier numbering) starts from scratch, so the
    // build below never links to a node position that an old index names.
    for (ClassIDMap::iterator it = s_Registry->classIDs.begin(); it != s_Registry->classIDs.end(); ++it)
        it->second->typeIndex = RTTI::kUndefinedTypeIndex;
    Object::s_TypeRecord.typeIndex = RTTI::kUndefinedTypeIndex;

    dynamic_array<TypeTreeNode> nodes(kMemTempAlloc);
    if (Object::s_TypeRecord.typeIndex == RTTI::kUndefinedTypeIndex)
        AddToForest(nodes, &Object::s_TypeRecord);
    for (ClassIDMap::iterator it = s_Registry->classIDs.begin(); it != s_Registry->classIDs.end(); ++it)
        if (!it->second->isStripped && it->second->typeIndex == RTTI::kUndefinedTypeIndex)
            AddToForest(nodes, it->second);

    // The build left node positions in typeIndex; clearing them lets the numbering tell which
    // nodes are done.
    for (ClassIDMap::iterator it = s_Registry->classIDs.begin(); it != s_Registry->classIDs.end(); ++it)
        it->second->typeIndex = RTTI::kUndefinedTypeIndex;

    uint32_t next = 0;
    // Bases stand before their derived classes in nodes, so a node still unnumbered here starts a
    // tree of its own, placed where the last one ended. Object was added first and so starts at 0.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (!nodes[i].record->isStripped && nodes[i].record->typeIndex == RTTI::kUndefinedTypeIndex)
            next += NumberSubtree(nodes, int32_t(i), next);
    // The table and the attribute sets hold 1024 types; the registration keeps within that.
    Assert(next <= uint32_t(RuntimeTypeTable::kMaxTypes));
    s_RuntimeTypeTable.count = int32_t(next);

    OpenHashMap<const RTTI*, TypeAttributeSet*> sets(kMemHashMap);
    for (TypeAttributeSet* set = s_AttributeSets; set != nullptr; set = set->next)
        sets.Insert(set->attributeType, set);

    for (ClassIDMap::iterator it = s_Registry->classIDs.begin(); it != s_Registry->classIDs.end(); ++it)
    {
        const RTTI* record = it->second;
        if (record->isStripped)
            continue;
        // Every registered class got a number inside the table, and its subtree stays within it.
        Assert(record->typeIndex < next && record->typeIndex + record->subtreeCount <= next);
        s_RuntimeTypeTable.types[record->typeIndex] = record;
        for (uint64_t a = 0; a < record->attributeCount; ++a)
        {
            OpenHashMap<const RTTI*, TypeAttributeSet*>::iterator set = sets.Find(record->attributes[a].attributeType);
            // One bit per type, 64 to a word: index 70 sets bit 6 of word 1.
            if (set != sets.end())
                set->second->bits[record->typeIndex / 64] |= uint64_t(1) << (record->typeIndex % 64);
        }
    }
}

// The map is ordered by class ID, so the lowest ID runs first. An entry exists if a class has any
// of the three callbacks, so each one may be null.
void TypeRegistry::CallInitializeCallbacks()
{
    for (CallbackMap::iterator it = s_Registry->callbacks.begin(); it != s_Registry->callbacks.end(); ++it)
        if (it->second.initialize != nullptr)
            it->second.initialize();
}

void TypeRegistry::CallPostInitializeCallbacks()
{
    for (CallbackMap::iterator it = s_Registry->callbacks.begin(); it != s_Registry->callbacks.end(); ++it)
        if (it->second.postInitialize != nullptr)
            it->second.postInitialize();
}

// Runs from the highest class ID down, so classes initialized as 1, 4, 20 are cleaned up as 20, 4,
// 1.
void TypeRegistry::CallCleanupCallbacks()
{
    for (CallbackMap::reverse_iterator it = s_Registry->callbacks.rbegin(); it != s_Registry->callbacks.rend(); ++it)
        if (it->second.cleanup != nullptr)
            it->second.cleanup();
}

const RTTI* FindTypeByPersistentTypeID(int32_t classID)
{
    ClassIDMap::iterator it = s_Registry->classIDs.Find(classID);
    return it != s_Registry->classIDs.end() ? it->second : nullptr;
}

const RTTI* FindTypeByName(const char* name, int mode)
{
    if (name == nullptr)
        return nullptr;
    if (mode == kFindTypeCaseInsensitive)
    {
        // The hash depends on case, so every name may have to be compared; if two differ only in
        // case, the first in map order wins.
        for (NameMap::iterator it = s_Registry->names.begin(); it != s_Registry->names.end(); ++it)
            if (EqualsIgnoringASCIICase(it->first, name))
                return it->second;
        return nullptr;
    }
    NameMap::iterator it = s_Registry->names.Find(name);
    return it != s_Registry->names.end() ? it->second : nullptr;
}

// Takes the write lock only on a miss. Another thread can add the same ID between the two locks;
// Insert then keeps that record and this thread frees its own, so callers share one pointer per
// ID, valid until DestroyTypeRegistry.
const RTTI* GetOrCreateUnregisteredType(int32_t classID)
{
    TypeRegistryData& registry = *s_Registry;
    registry.placeholderLock.ReadLock();
    ClassIDMap::iterator it = registry.placeholders.Find(classID);
    if (it != registry.placeholders.end())
    {
        const RTTI* found = it->second;
        registry.placeholderLock.ReadUnlock();
        return found;
    }
    registry.placeholderLock.ReadUnlock();

    registry.placeholderLock.WriteLock();
    RTTI* created = new (ZELKO_MALLOC_ALIGNED(kMemBaseObject, sizeof(RTTI), 16)) RTTI();
    created->persistentTypeID = classID;
    std::pair<ClassIDMap::iterator, bool> inserted = registry.placeholders.Insert(classID, created);
    const RTTI* result = inserted.first->second;
    registry.placeholderLock.WriteUnlock();
    if (!inserted.second)
        ZELKO_FREE(kMemBaseObject, created);
    return result;
}

// Appends to out without clearing it. For Collider at 24 with subtreeCount 6 it visits 24 to 29.
// The base must already be numbered.
void FindAllDerivedTypes(const RTTI& base, dynamic_array<const RTTI*>& out, int mode)
{
    out.reserve(out.size() + base.subtreeCount);
    for (uint32_t i = base.typeIndex; i < base.typeIndex + base.subtreeCount; ++i)
    {
        const RTTI* type = s_RuntimeTypeTable.types[i];
        if (mode == kFindDerivedTypesNonAbstract && type->isAbstract)
            continue;
        out.push_back(type);
    }
}

// The count is 0 until the types are numbered, so until then every index gives null.
const RTTI* GetTypeByRuntimeTypeIndex(uint32_t typeIndex)
{
    return typeIndex < uint32_t(s_RuntimeTypeTable.count) ? s_RuntimeTypeTable.types[typeIndex] : nullptr;
}

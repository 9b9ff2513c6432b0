#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
struct RTTI;

enum ObjectCreationMode
{
    kCreateObjectDefault = 0,
    kCreateObjectFromNonMainThread = 1,
    kCreateObjectDefaultNoLock = 2
};

typedef Object* (*RTTIFactory)(MemLabelId label, ObjectCreationMode mode);

struct TypeAttribute
{
    const RTTI* attributeType;
    const void* attributeData;
};

// The record of one engine class or simple value type. A class owns its record statically; the
// record holds the unregistered values until the class registers, and is written only during
// start-up and shutdown on the main thread; afterwards any thread reads it without a lock.
struct RTTI
{
    static constexpr uint32_t kUndefinedTypeIndex = 0x80000000u;

    const RTTI* base = nullptr;
    RTTIFactory factory = nullptr;
    const char* className = "[UNREGISTERED]";
    const char* classNamespace = "";
    const char* module = "undefined";
    int32_t persistentTypeID = -1;
    int32_t size = -1;
    uint32_t typeIndex = kUndefinedTypeIndex;
    uint32_t subtreeCount = 0;
    bool isAbstract = false;
    bool isSealed = false;
    bool isEditorOnly = false;
    bool isStripped = false;
    const TypeAttribute* attributes = nullptr;
    uint64_t attributeCount = 0;

    // The subtree test: one subtraction and one unsigned comparison. A class kept out of the
    // registry has a base but no index: its chain of bases answers.
    static bool IsDerivedFrom(const RTTI& type, const RTTI& base)
    {
        if (type.typeIndex == kUndefinedTypeIndex && type.base != nullptr) [[unlikely]]
            return IsDerivedFromByChain(type, base);
        return type.typeIndex - base.typeIndex < base.subtreeCount;
    }
    static bool IsDerivedFromByChain(const RTTI& type, const RTTI& base)
    {
        for (const RTTI* t = &type; t != nullptr; t = t->base)
            if (t == &base)
                return true;
        return false;
    }
    bool IsDerivedFrom(const RTTI& baseType) const { return IsDerivedFrom(*this, baseType); }
};

typedef void (*TypeCallback)();

// What a class hands to RegisterType; only destination is kept by the registry.
struct TypeRegistrationDesc
{
    RTTI init;
    RTTI* destination = nullptr;
    TypeCallback initialize = nullptr;
    TypeCallback postInitialize = nullptr;
    TypeCallback cleanup = nullptr;
};

// One bit per type index for one attribute type. Linked into a global list by a static
// initializer before the registry exists, filled by TypeRegistry::InitializeAllTypes, never freed.
struct TypeAttributeSet
{
    static constexpr int kWordCount = 16;
    uint64_t bits[kWordCount];
    const RTTI* attributeType;
    TypeAttributeSet* next;

    bool Contains(uint32_t typeIndex) const
    {
        return typeIndex < kWordCount * 64 && (bits[typeIndex / 64] >> (typeIndex % 64)) & 1;
    }
};
void RegisterTypeAttributeSet(TypeAttributeSet& set, const RTTI* attributeType);
TypeAttributeSet* GetTypeAttributeSetList();

struct RuntimeTypeTable
{
    static constexpr int kMaxTypes = 1024;
    int32_t count;
    const RTTI* types[kMaxTypes];
};
RuntimeTypeTable& GetRuntimeTypeTable();

enum FindTypeMode
{
    kFindTypeCaseSensitive = 0,
    kFindTypeCaseInsensitive = 1
};

enum FindDerivedTypesMode
{
    kFindDerivedTypesAll = 0,
    kFindDerivedTypesNonAbstract = 1
};

// The registry of engine classes. Created and filled on the main thread at start-up; afterwards
// read from any thread without a lock, except the placeholder map behind its reader-writer lock.
class TypeRegistry
{
public:
    static void InitializeAllTypes();
    static void CallInitializeCallbacks();
    static void CallPostInitializeCallbacks();
    static void CallCleanupCallbacks();
    static void CheckClassIDConflict(int32_t classID, const char* className);
};

void CreateTypeRegistry();
void DestroyTypeRegistry();
bool IsTypeRegistryCreated();
void RegisterType(const TypeRegistrationDesc& desc);
void RegisterSimpleType(int32_t classID, RTTI* destination, const char* name, const char* classNamespace);

const RTTI* FindTypeByPersistentTypeID(int32_t classID);
const RTTI* FindTypeByName(const char* name, int mode = kFindTypeCaseSensitive);
const RTTI* GetOrCreateUnregisteredType(int32_t classID);
void FindAllDerivedTypes(const RTTI& base, dynamic_array<const RTTI*>& out, int mode);
const RTTI* GetTypeByRuntimeTypeIndex(uint32_t typeIndex);

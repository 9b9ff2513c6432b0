#pragma once
#include <cstdint>
#include <type_traits>
#include "Runtime/BaseClasses/AwakeFromLoadMode.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/OpenHashMap.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;
class TypeTreeTransfer;
class SafeReadTransfer;
struct ObjectEventEntry;

typedef int32_t InstanceID;
class Object;

// The instance-ID map: instance ID -> registered object, created by InitializeObjectSystem. It is
// read by Object's inline lookups and changed only by the object system, under the object lock.
typedef OpenHashMap<InstanceID, Object*> InstanceIdMapTable;
extern InstanceIdMapTable* g_InstanceIdMap;
// IDs <= 0 give null; otherwise the persistent manager's guarded load of that ID.
Object* LoadObjectByInstanceID(InstanceID id);

enum ObjectEventCode
{
    kBecameVisibleEvent = 0,
    kBecameInvisibleEvent = 1,
    kWillDestroyEvent = 2,
    kAnimatorClearEvent = 3
};

enum DisallowedCallFlags : uint32_t
{
    kDisallowImmediateDestruction = 1,
    kDisallowSendMessage = 4
};

// Declares the transfer entry points of a stored class (binary, type tree, tolerant read, and the
// reference walk); ZELKO_IMPLEMENT_OBJECT_TRANSFER in its source file forwards them to the class's
// Transfer template. The entry points transfer the class's fields at the transfer's current level:
// the caller opens the object's root node ("Base", of the class's type name) where the kind has
// nodes. A class whose reference walk differs from its stored fields declares the _KINDS pair and
// its own VirtualTransferRemapPPtrs.
#define ZELKO_DECLARE_OBJECT_TRANSFER_KINDS                                    \
public:                                                                        \
    void VirtualTransferWrite(BinaryWriteTransfer& transfer) override;         \
    void VirtualTransferRead(BinaryReadTransfer& transfer) override;           \
    void VirtualTransferTypeTree(TypeTreeTransfer& transfer) override;         \
    void VirtualTransferSafeRead(SafeReadTransfer& transfer) override;         \
private:

#define ZELKO_DECLARE_OBJECT_TRANSFER                                          \
    ZELKO_DECLARE_OBJECT_TRANSFER_KINDS                                        \
public:                                                                        \
    void VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) override;      \
private:

// In the class's source file, after the Transfer template, with the kinds' headers included
// (the reference walk's is "Runtime/Serialization/PPtrRemapTransfer.h").
#define ZELKO_IMPLEMENT_OBJECT_TRANSFER_KINDS(ClassName)                                              \
    void ClassName::VirtualTransferWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }       \
    void ClassName::VirtualTransferRead(BinaryReadTransfer& transfer) { Transfer(transfer); }         \
    template void ClassName::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);                     \
    template void ClassName::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);                       \
    void ClassName::VirtualTransferTypeTree(TypeTreeTransfer& transfer) { Transfer(transfer); }       \
    void ClassName::VirtualTransferSafeRead(SafeReadTransfer& transfer) { Transfer(transfer); }       \
    template void ClassName::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);                           \
    template void ClassName::Transfer<SafeReadTransfer>(SafeReadTransfer&);

#define ZELKO_IMPLEMENT_OBJECT_TRANSFER(ClassName)                                                    \
    ZELKO_IMPLEMENT_OBJECT_TRANSFER_KINDS(ClassName)                                                  \
    void ClassName::VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) { Transfer(transfer); }    \
    template void ClassName::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);

// Declares the type plumbing of an engine class: its static record, its base and its type query.
// The class registers itself with RegisterObjectClass from its RegisterClass function (a class kept
// out of the registry describes its record instead and has none).
#define ZELKO_DECLARE_OBJECT_CLASS(ClassName, BaseName)                        \
public:                                                                        \
    typedef BaseName Super;                                                    \
    static RTTI s_TypeRecord;                                                  \
    static const RTTI* GetTypeStatic() { return &s_TypeRecord; }               \
    static const char* GetTypeString() { return #ClassName; }                  \
    const RTTI* GetType() const override { return &s_TypeRecord; }             \
    static void RegisterClass();                                               \
private:

// The root of every engine object that is saved, loaded, referenced or scripted. An object is made
// by its class's factory, known by its instance ID in the instance-ID map while registered, and
// destroyed only through DeleteObject and its variants. Objects belong to the main thread; the map
// and the per-class sets change only under the object lock.
class Object
{
public:
    static constexpr uint32_t kLabelMask = 0xFFF;
    static constexpr uint32_t kHideFlagsShift = 13;
    static constexpr uint32_t kHideFlagsMask = 0x7Fu << kHideFlagsShift;
    static constexpr uint32_t kIsPersistentBit = 1u << 20;
    static constexpr uint32_t kTypeIndexShift = 21;
    static constexpr uint32_t kTypeIndexUnset = 2047;

    Object(MemLabelId label, ObjectCreationMode mode);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual void CleanupBeforeDestroy() {}
    virtual void OnAfterLoad(AwakeFromLoadMode /*mode*/) {}
    virtual void OnAfterLoadThreaded() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void ResetFromContext() {}
    virtual bool IsScriptObject() const { return false; }
    virtual const RTTI* GetType() const { return &s_TypeRecord; }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* /*name*/) {}
    // True for the classes that carry the registry's one type attribute (textures, meshes, ...).
    virtual bool HasTrackedTypeAttribute() const { return false; }
    virtual void SetHideFlags(uint32_t flags);
    virtual int64_t GetRuntimeMemorySize() const { return 0; }
    virtual void SetCachedScriptingObject(ScriptingObjectPtr managed);
    // True for script components, whose managed side owns their data.
    virtual bool IsManagedScriptComponent() const { return false; }
    virtual void VirtualTransferWrite(BinaryWriteTransfer&) {}
    virtual void VirtualTransferRead(BinaryReadTransfer&) {}
    virtual void VirtualTransferRemapPPtrs(PPtrRemapTransfer&) {}
    virtual void VirtualTransferTypeTree(TypeTreeTransfer&) {}
    virtual void VirtualTransferSafeRead(SafeReadTransfer&) {}

    static RTTI s_TypeRecord;
    static const RTTI* GetTypeStatic() { return &s_TypeRecord; }
    static const char* GetTypeString() { return "Object"; }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    MemLabelId GetMemoryLabel() const { return MemLabelId{int32_t(m_Flags & kLabelMask)}; }
    uint32_t GetHideFlags() const { return (m_Flags & kHideFlagsMask) >> kHideFlagsShift; }
    bool IsPersistent() const { return (m_Flags & kIsPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    uint32_t GetRuntimeTypeIndex() const { return m_Flags >> kTypeIndexShift; }
    void SetRuntimeTypeIndex(uint32_t typeIndex);
    uint32_t GetFlagWord() const { return m_Flags; }
    const char* GetClassName() const { return GetType()->className; }
    bool IsDerivedFrom(const RTTI& type) const { return RTTI::IsDerivedFrom(*GetType(), type); }
    template<class T>
    bool Is() const { return IsDerivedFrom(*T::GetTypeStatic()); }

    ObjectEventEntry*& GetEventList() { return m_EventList; }
    ScriptingGCHandle& GetScriptingHolder() { return m_ScriptingHolder; }

    // Resolving a reference is repeated in per-frame code, so the map lookup is inline; only a
    // positive ID that is not in memory takes the call that may load it.
    static Object* ResolveInstanceID(const InstanceID* id)
    {
        const InstanceID value = *id;
        if (Object* object = FindObjectInMemory(value))
            return object;
        return value > 0 ? LoadObjectByInstanceID(value) : nullptr;
    }
    static Object* IDToPointer(InstanceID id) { return ResolveInstanceID(&id); }
    // The registered object of that ID, never loading anything.
    static Object* FindObjectInMemory(InstanceID id)
    {
        const InstanceIdMapTable* map = g_InstanceIdMap;
        if (id == 0 || map == nullptr)
            return nullptr;
        Object* const* object = map->FindValue(id);
        return object != nullptr ? *object : nullptr;
    }
    static void RegisterLocked(Object* object);
    static void RegisterWithType(Object* object);
    static Object* AllocateInstanceIDAndRegister(Object* object);
    static Object* AllocateInstanceIDAndRegisterNoLock(Object* object);
    static void Unregister(Object* object);
    static void InvokeEvent(Object* object, int eventCode);
    static void FindObjectsOfType(const RTTI* type, dynamic_array<Object*>& out, bool sorted);

    static void RegisterClass();
    // Object stores no field of its own.
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}

protected:
    InstanceID m_InstanceID;
    uint32_t m_Flags;
    ObjectEventEntry* m_EventList;
    ScriptingGCHandle m_ScriptingHolder;
};

// Base of game objects, components and named assets; adds nothing but its type.
class EditorExtension : public Object
{
    ZELKO_DECLARE_OBJECT_CLASS(EditorExtension, Object)
public:
    EditorExtension(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};

// The produced class is constructed with (label, mode) and allocated 16-byte aligned with the label.
template<class T>
Object* ProduceObject(MemLabelId label, ObjectCreationMode mode)
{
    void* memory = MallocWithLabel(sizeof(T), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) T(label, mode);
}

enum ObjectClassFlags
{
    kClassFlagNone = 0,
    kClassFlagAbstract = 1,
    kClassFlagSealed = 2
};

struct ObjectClassCallbacks
{
    TypeCallback initialize = nullptr;
    TypeCallback postInitialize = nullptr;
    TypeCallback cleanup = nullptr;
};

// Fills a registration descriptor for an engine class and hands it to RegisterType.
void RegisterObjectClass(RTTI& destination, const RTTI* base, RTTIFactory factory, const char* className,
                         const char* classNamespace, const char* module, int32_t classID, int32_t size, int flags,
                         const ObjectClassCallbacks& callbacks = ObjectClassCallbacks(),
                         const TypeAttribute* attributes = nullptr, uint64_t attributeCount = 0);

// The record of an engine class as registration fills it (no type index yet), without registering.
RTTI DescribeObjectClass(const RTTI* base, RTTIFactory factory, const char* className, const char* classNamespace,
                         const char* module, int32_t classID, int32_t size, int flags);

// The record of the concrete class T for a class kept out of the type registry: no load, no
// script and no lookup by ID or name finds it, and it has no type index, so its objects derive
// from their bases through the record's chain. Its own code makes its objects (CreateObject).
template<class T>
RTTI DescribeUnregisteredObjectClassOf(const char* className, const char* classNamespace, const char* module, int32_t classID)
{
    return DescribeObjectClass(T::Super::GetTypeStatic(), &ProduceObject<T>, className, classNamespace, module, classID,
                               int32_t(sizeof(T)), kClassFlagNone);
}

// The concrete class T: factory ProduceObject<T> unless abstract.
template<class T>
void RegisterObjectClassOf(const char* className, const char* classNamespace, const char* module, int32_t classID,
                           int flags, const ObjectClassCallbacks& callbacks = ObjectClassCallbacks(),
                           const TypeAttribute* attributes = nullptr, uint64_t attributeCount = 0)
{
    RTTIFactory factory = nullptr;
    if constexpr (!std::is_abstract_v<T>)
        factory = (flags & kClassFlagAbstract) ? nullptr : &ProduceObject<T>;
    RegisterObjectClass(T::s_TypeRecord, T::Super::GetTypeStatic(), factory, className, classNamespace, module,
                        classID, int32_t(sizeof(T)), flags, callbacks, attributes, attributeCount);
}

// Makes an object of the class through its factory and registers it by the mode; null when the
// class has no factory or the object is not of the expected type (null: any type).
Object* CreateObjectOfType(const RTTI* expectedType, const RTTI* classType, InstanceID instanceID, MemLabelId label, ObjectCreationMode mode);
template<class T>
T* CreateObject(MemLabelId label = kMemBaseObject)
{
    return static_cast<T*>(CreateObjectOfType(T::GetTypeStatic(), T::GetTypeStatic(), 0, label, kCreateObjectDefault));
}

void DeleteObject(Object* object);
void DeleteObjectKeepPersistent(Object* object);
void DeleteObjectNoLock(Object* object);
void DeleteUnregisteredObject(Object* object);

Object* ResolveInstanceIDForTransfer(InstanceID id, bool loadDirectly);
Object* ResolveInstanceIDDuringLoad(InstanceID id, int flags);
bool CanResolveInstanceID(InstanceID id);
void FilterOutLoadedInstanceIDs(InstanceID* ids, int count);
void FindObjectIDsOfType(const RTTI* type, dynamic_array<InstanceID>& out, bool sorted);

// The object lock (recursive). It comes after the persistent manager's file and integration locks:
// a caller that needs both takes those first.
void LockObjectRegistry();
void UnlockObjectRegistry();
InstanceID AllocateRuntimeInstanceID();

uint32_t GetDisallowedCallFlags();
uint32_t SetDisallowedCallFlags(uint32_t flags);
// The system has no edit mode: the game plays for the whole run.
inline bool IsGamePlaying() { return true; }

// What the layers above the object root do for it, each installed before main by its own layer
// when that layer is linked, and skipped while null: the persistent manager finds, loads and
// forgets stored objects (each call gives null or false while no manager exists), and the scripting
// bridge cuts a managed wrapper off its object. Written before main, read afterwards.
struct ObjectSystemHooks
{
    // The stored object of that ID, loaded under the manager's guard.
    Object* (*loadObjectGuarded)(InstanceID id) = nullptr;
    // The stored object of that ID, loaded directly.
    Object* (*loadObject)(InstanceID id) = nullptr;
    // The object the loading thread has read but not yet integrated.
    Object* (*findObjectReadByLoadingThread)(InstanceID id) = nullptr;
    bool (*canLoadObject)(InstanceID id) = nullptr;
    // The manager no longer keeps the stored object's place in its file.
    void (*forgetObjectLocation)(InstanceID id) = nullptr;
    // The wrapper no longer points at a native object.
    void (*clearWrapperObject)(ScriptingObjectPtr wrapper) = nullptr;
};
ObjectSystemHooks& GetObjectSystemHooks();

// Whether the script manager (the managed runtime's manager) stands in the manager table's
// kMonoManagerSlot. Its class lives with the managed runtime, above this layer, which installs the
// query when it is linked (before main); without the query there is no script manager.
void SetScriptManagerQuery(bool (*query)());
bool IsScriptManagerInTable();

// Object-system start-up: the type registry with Object registered, the instance-ID map and the
// per-class sets. Cleanup releases them again. Main thread, once each.
void InitializeObjectSystem();
void CleanupObjectSystem();
bool IsObjectSystemInitialized();

template<class T>
inline T* dynamic_pptr_cast(Object* object)
{
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

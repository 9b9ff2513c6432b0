/*
 * Keeps track of live engine objects and controls their creation, lookup and destruction. An
 * object gets an instance ID and a type index, then enters the ID map and the set of its class;
 * deletion takes it out of both before its memory is freed. The map and sets are shared with the
 * loading thread under the object lock, which some functions take themselves and others expect the
 * caller to hold. Work that belongs to higher layers, such as loading, goes through hooks that may
 * be null. InitializeObjectSystem must run before any object is registered.
 */
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/LoadedObjects.h"
#include <algorithm>
#include <atomic>
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/OpenHashMap.h"
#include "Runtime/Utilities/OpenHashSet.h"

InstanceIdMapTable* g_InstanceIdMap = nullptr;
RTTI Object::s_TypeRecord;
RTTI EditorExtension::s_TypeRecord;

namespace
{
// Instance IDs hash with the integer hash; the per-class sets with the low 32 bits of the pointer
// times 0x5497FDB5.
struct ObjectPointerHash
{
    uint32_t operator()(Object* p) const { return uint32_t(uintptr_t(p)) * 0x5497FDB5u; }
};

typedef OpenHashSet<Object*, ObjectPointerHash> ClassObjectSet;

// One set per type index, and a last one for the objects of classes kept out of the registry
// (they have no index; the type queries test them one by one).
constexpr int kUnnumberedClassSet = RuntimeTypeTable::kMaxTypes;
constexpr int kClassSetCount = kUnnumberedClassSet + 1;
constexpr uint32_t kInitialMapBuckets = 262144;

ClassObjectSet* s_ClassSets = nullptr;
MemLabelId* s_BaseObjectLabel = nullptr;
// The object lock. Whoever also needs the persistent manager's locks takes them first (file lock,
// integration lock, then this one): the loading thread holds them while it registers objects.
Mutex* s_ObjectLock = nullptr;
std::atomic<int64_t> s_RuntimeInstanceIDCounter{-10};
uint32_t s_DisallowedCallFlags = 0;
bool (*s_ScriptManagerQuery)() = nullptr;

// The set an object joins by the type index stored when it registered; an object stored without
// one is looked for in the last set (erasing an absent entry is harmless), and joins it only when
// its class is one kept out of the registry.
ClassObjectSet* ClassSetOf(Object* object, bool joining)
{
    const uint32_t typeIndex = object->GetRuntimeTypeIndex();
    if (typeIndex < uint32_t(kUnnumberedClassSet))
        return &s_ClassSets[typeIndex];
    const RTTI* type = object->GetType();
    // A record with neither an index nor a base gives null when joining: the object is then in the
    // map but in no set, so type queries do not find it.
    const bool unnumbered = type->typeIndex == RTTI::kUndefinedTypeIndex && type->base != nullptr;
    return !joining || unnumbered ? &s_ClassSets[kUnnumberedClassSet] : nullptr;
}

// Reads the object's instance ID and stored type index, so both must be set beforehand. It takes
// no lock itself. Inserting the same object twice changes nothing.
void InsertIntoInstanceIdMap(Object* object)
{
    std::pair<InstanceIdMapTable::iterator, bool> inserted = g_InstanceIdMap->Insert(object->GetInstanceID(), object);
    if (!inserted.second)
    {
        // The ID already names another object: filing this one in its class set would let a later
        // unregister of either object erase the other's entries.
        if (inserted.first->second != object)
            ErrorStringObject("Instance ID is already registered to another object; the object was not registered.", object->GetInstanceID());
        return;
    }
    if (ClassObjectSet* set = ClassSetOf(object, true))
        set->Insert(object);
}

void StoreTypeIndex(Object* object)
{
    object->SetRuntimeTypeIndex(object->GetType()->typeIndex);
}

void DestroyAndFree(Object* object)
{
    // The label is kept in the object's own flags, so it has to be read before the destructor
    // runs.
    MemLabelId label = object->GetMemoryLabel();
    object->~Object();
    FreeWithLabel(object, label);
}
}

// ID 0 means not registered. The type index stays unset until registration, because the virtual
// GetType cannot yet see the derived class from this constructor.
Object::Object(MemLabelId label, ObjectCreationMode)
    : m_InstanceID(0),
      m_Flags((uint32_t(label.identifier) & kLabelMask) | (kTypeIndexUnset << kTypeIndexShift)),
      m_EventList(nullptr)
{
}

Object::~Object()
{
}

void Object::SetHideFlags(uint32_t flags)
{
    // The shifted value is masked as well, so oversized flags cannot spill into the neighbouring
    // bit fields.
    m_Flags = (m_Flags & ~kHideFlagsMask) | ((flags << kHideFlagsShift) & kHideFlagsMask);
}

void Object::SetIsPersistent(bool persistent)
{
    m_Flags = persistent ? (m_Flags | kIsPersistentBit) : (m_Flags & ~kIsPersistentBit);
}

void Object::SetRuntimeTypeIndex(uint32_t typeIndex)
{
    // An index too large for the field is stored as unset; cutting off its high bits would make it
    // name a different class.
    uint32_t stored = typeIndex < kTypeIndexUnset ? typeIndex : kTypeIndexUnset;
    m_Flags = (m_Flags & ((1u << kTypeIndexShift) - 1)) | (stored << kTypeIndexShift);
}

// A non-null object is held by a strong reference. Null detaches the current one: the hook
// receives the wrapper first, then the holder is released.
void Object::SetCachedScriptingObject(ScriptingObjectPtr managed)
{
    if (managed != nullptr)
    {
        m_ScriptingHolder.AcquireStrong(managed);
        return;
    }
    if (!m_ScriptingHolder.HasTarget())
        return;
    // Has to come before Release, after which the holder no longer leads to the wrapper. The
    // result may be null, and the holder is released all the same.
    ScriptingObjectPtr wrapper = m_ScriptingHolder.Resolve();
    void (*clearWrapper)(ScriptingObjectPtr) = GetObjectSystemHooks().clearWrapperObject;
    if (wrapper != nullptr && clearWrapper != nullptr)
        clearWrapper(wrapper);
    m_ScriptingHolder.Release();
}

ObjectSystemHooks& GetObjectSystemHooks()
{
    static ObjectSystemHooks hooks;
    return hooks;
}

void SetScriptManagerQuery(bool (*query)())
{
    s_ScriptManagerQuery = query;
}

bool IsScriptManagerInTable()
{
    return s_ScriptManagerQuery != nullptr && s_ScriptManagerQuery();
}

Object* LoadObjectByInstanceID(InstanceID id)
{
    Object* (*load)(InstanceID) = GetObjectSystemHooks().loadObjectGuarded;
    // Only positive IDs are loaded; the negative ones are handed out at run time by
    // AllocateRuntimeInstanceID.
    if (id <= 0 || load == nullptr)
        return nullptr;
    return load(id);
}

Object* ResolveInstanceIDForTransfer(InstanceID id, bool loadDirectly)
{
    // The direct path uses the plain load hook instead of the guarded one and turns away only ID
    // 0, so negative IDs reach the hook too.
    if (loadDirectly)
    {
        Object* (*load)(InstanceID) = GetObjectSystemHooks().loadObject;
        return id != 0 && load != nullptr ? load(id) : nullptr;
    }
    return Object::ResolveInstanceID(&id);
}

Object* ResolveInstanceIDDuringLoad(InstanceID id, int flags)
{
    if ((flags & 1) == 0)
        return Object::ResolveInstanceID(&id);
    // With bit 0 set, the registry is searched under the lock and then the loading thread's
    // objects are asked for. The lock is released before the hook runs, since a hook that took a
    // persistent manager lock under it would reverse the lock order.
    LockObjectRegistry();
    Object* object = Object::FindObjectInMemory(id);
    UnlockObjectRegistry();
    Object* (*findRead)(InstanceID) = GetObjectSystemHooks().findObjectReadByLoadingThread;
    if (object == nullptr && findRead != nullptr)
        object = findRead(id);
    return object;
}

// An object in memory answers at once; otherwise the hook says whether the ID could be loaded, and
// no load is requested here.
bool CanResolveInstanceID(InstanceID id)
{
    if (Object::FindObjectInMemory(id) != nullptr)
        return true;
    bool (*canLoad)(InstanceID) = GetObjectSystemHooks().canLoadObject;
    return id != 0 && canLoad != nullptr && canLoad(id);
}

// Works in place and keeps the array's length: 4, 6, 8 with only 6 loaded becomes 4, 0, 8. Callers
// must skip the zeros.
void FilterOutLoadedInstanceIDs(InstanceID* ids, int count)
{
    for (int i = 0; i < count; ++i)
        if (g_InstanceIdMap->Find(ids[i]) != g_InstanceIdMap->end())
            ids[i] = 0;
}

void LockObjectRegistry()
{
    s_ObjectLock->Lock();
}

void UnlockObjectRegistry()
{
    s_ObjectLock->Unlock();
}

InstanceID AllocateRuntimeInstanceID()
{
    // fetch_add returns the value before the step, so the first ID is -10 - 2 = -12, the next -14.
    // The atomic counter keeps IDs distinct even when threads allocate without the object lock.
    return InstanceID(s_RuntimeInstanceIDCounter.fetch_add(-2) - 2);
}

// The type index must already be stored, as CreateObjectOfType does, because it selects the class
// set.
void Object::RegisterLocked(Object* object)
{
    MutexLock lock(*s_ObjectLock);
    InsertIntoInstanceIdMap(object);
}

// For an object that already has its instance ID. No lock is taken here.
void Object::RegisterWithType(Object* object)
{
    StoreTypeIndex(object);
    InsertIntoInstanceIdMap(object);
}

Object* Object::AllocateInstanceIDAndRegister(Object* object)
{
    MutexLock lock(*s_ObjectLock);
    return AllocateInstanceIDAndRegisterNoLock(object);
}

Object* Object::AllocateInstanceIDAndRegisterNoLock(Object* object)
{
    object->m_InstanceID = AllocateRuntimeInstanceID();
    StoreTypeIndex(object);
    InsertIntoInstanceIdMap(object);
    return object;
}

// Takes the object out of the registry without freeing it. The caller holds the object lock, as
// DeleteObjectKeepPersistent does. The order matters: listeners run while the ID still resolves,
// and the cleanup runs before the ID is zeroed.
void Object::Unregister(Object* object)
{
    if (object->m_EventList != nullptr)
    {
        InvokeEvent(object, kWillDestroyEvent);
        ObjectEventEntry* entry = object->m_EventList;
        // Detached before the entries are released, so nothing can reach a released entry through
        // the object.
        object->m_EventList = nullptr;
        while (entry != nullptr)
        {
            // Release may free the entry, so its successor is read first.
            ObjectEventEntry* next = entry->next;
            ObjectEventList::Release(entry);
            entry = next;
        }
    }
    // Only the map entry that names this very object is erased, and only then its set entry.
    InstanceIdMapTable::iterator it = g_InstanceIdMap->Find(object->m_InstanceID);
    if (it != g_InstanceIdMap->end() && it->second == object)
    {
        g_InstanceIdMap->Erase(it);
        if (ClassObjectSet* set = ClassSetOf(object, false))
            set->Erase(object);
    }
    // Called while the object is still whole; from the base destructor a virtual call would no
    // longer reach the derived class.
    object->CleanupBeforeDestroy();
    object->m_InstanceID = 0;
    if (IsScriptManagerInTable() && object->m_ScriptingHolder.HasTarget())
        object->SetCachedScriptingObject(nullptr);
}

void Object::InvokeEvent(Object* object, int eventCode)
{
    // Every entry gets an extra reference up front, so one that a callback removes stays valid
    // until this walk has passed it.
    for (ObjectEventEntry* e = object->m_EventList; e != nullptr; e = e->next)
        e->referenceCount.fetch_add(1);
    ObjectEventEntry* entry = object->m_EventList;
    while (entry != nullptr)
    {
        ObjectEventEntry* next = entry->next;
        // A listed entry counts 1 from the list and 1 from the loop above. If an earlier callback
        // removed it, only the walk's reference is left, so it is not called and the Release below
        // drops the last one.
        if (entry->referenceCount.load() > 1)
            entry->callback(entry->userData, object, eventCode);
        ObjectEventList::Release(entry);
        entry = next;
    }
}

void Object::FindObjectsOfType(const RTTI* type, dynamic_array<Object*>& out, bool sorted)
{
    if (type == nullptr)
        return;
    dynamic_array<const RTTI*> types(kMemTempAlloc);
    FindAllDerivedTypes(*type, types, kFindDerivedTypesAll);
    // Results are appended, and only the part added here is sorted; what the caller already had in
    // out keeps its place.
    size_t first = out.size();
    for (size_t i = 0; i < types.size(); ++i)
    {
        const ClassObjectSet& set = s_ClassSets[types[i]->typeIndex];
        for (ClassObjectSet::const_iterator it = set.begin(); it != set.end(); ++it)
            out.push_back(*it);
    }
    // These classes have no type index and so no set of their own; each object is tested against
    // the requested type instead.
    for (Object* object : s_ClassSets[kUnnumberedClassSet])
        if (object->IsDerivedFrom(*type))
            out.push_back(object);
    // Ascending order puts runtime objects first, the newest leading: -14, -12, then the positive
    // IDs.
    if (sorted)
        std::sort(out.begin() + first, out.end(), [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

size_t GetLoadedObjectCount()
{
    return g_InstanceIdMap != nullptr ? size_t(g_InstanceIdMap->Size()) : 0;
}

// The position is a bucket index, so it holds only until the map is resized.
uint32_t GetLoadedObjectMapPosition(InstanceID instanceID)
{
    if (g_InstanceIdMap == nullptr)
        return kNoLoadedObjectMapPosition;
    InstanceIdMapTable::const_iterator it = g_InstanceIdMap->Find(instanceID);
    return it != g_InstanceIdMap->end() ? g_InstanceIdMap->BucketIndex(it) : kNoLoadedObjectMapPosition;
}

// Takes no lock. The visitor must not register or delete objects: the first path walks copied
// pointers, which a deletion would leave dangling, and the second walks the live map.
void ForEachLoadedObject(void (*visit)(Object* object, void* userData), void* userData)
{
    if (g_InstanceIdMap == nullptr)
        return;
    // The map keeps a quarter of a million buckets for the few thousand objects of a game, and
    // walking them all costs more than finding each object's bucket: while the map is that sparse
    // its objects are taken from the class sets and put in bucket order. Every registered object
    // is in the set of its type index, unless that index lies beyond the sets; then the counts
    // differ and the buckets are walked.
    const uint32_t count = g_InstanceIdMap->Size();
    constexpr uint32_t kBucketsPerObjectWorthSorting = 32;
    // With the initial 262144 buckets the sorted path is taken below 8192 objects. The product is
    // computed in 64 bits so that it cannot overflow.
    if (uint64_t(count) * kBucketsPerObjectWorthSorting < g_InstanceIdMap->BucketCount())
    {
        dynamic_array<std::pair<uint32_t, Object*>> ordered(kMemTempAlloc);
        ordered.reserve(count);
        // Collecting stops once there are more entries than the map holds, since the counts can
        // then no longer match.
        for (int type = 0; type < kClassSetCount && ordered.size() <= count; ++type)
            for (Object* object : s_ClassSets[type])
                ordered.push_back(std::make_pair(GetLoadedObjectMapPosition(object->GetInstanceID()), object));
        if (ordered.size() == count)
        {
            std::sort(ordered.begin(), ordered.end(), [](const std::pair<uint32_t, Object*>& a, const std::pair<uint32_t, Object*>& b) {
                return a.first < b.first;
            });
            for (const std::pair<uint32_t, Object*>& entry : ordered)
                visit(entry.second, userData);
            return;
        }
    }
    for (InstanceIdMapTable::const_iterator it = g_InstanceIdMap->begin(); it != g_InstanceIdMap->end(); ++it)
        visit(it->second, userData);
}

void FindObjectIDsOfType(const RTTI* type, dynamic_array<InstanceID>& out, bool sorted)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    // Left unsorted here because the IDs themselves are sorted below, which needs no access to the
    // objects.
    Object::FindObjectsOfType(type, objects, false);
    size_t first = out.size();
    for (size_t i = 0; i < objects.size(); ++i)
        out.push_back(objects[i]->GetInstanceID());
    if (sorted)
        std::sort(out.begin() + first, out.end());
}

// Returns null when the class has no factory, the factory fails or the object is not of the
// expected type. That type is checked only after registration, so a mismatch goes through the full
// DeleteObject.
Object* CreateObjectOfType(const RTTI* expectedType, const RTTI* classType, InstanceID instanceID, MemLabelId label, ObjectCreationMode mode)
{
    if (classType == nullptr || classType->factory == nullptr)
        return nullptr;
    Object* object = classType->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    if (instanceID != 0)
    {
        object->SetInstanceID(instanceID);
        StoreTypeIndex(object);
        // Any other mode leaves the object with its ID and type index but unregistered, for the
        // caller to register later. With ID 0 the object is registered in every mode.
        if (mode == kCreateObjectDefault)
            Object::RegisterLocked(object);
        else if (mode == kCreateObjectDefaultNoLock)
            InsertIntoInstanceIdMap(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
        Object::AllocateInstanceIDAndRegisterNoLock(object);
    else
        Object::AllocateInstanceIDAndRegister(object);

    if (expectedType == nullptr || object->IsDerivedFrom(*expectedType))
        return object;
    object->Reset();
    DeleteObject(object);
    return nullptr;
}

// For callers that already hold the object lock.
void DeleteObjectNoLock(Object* object)
{
    if (object == nullptr)
        return;
    Object::Unregister(object);
    DestroyAndFree(object);
}

// The object's stored location is not forgotten, which sets this apart from DeleteObject.
void DeleteObjectKeepPersistent(Object* object)
{
    if (object == nullptr)
        return;
    MutexLock lock(*s_ObjectLock);
    DeleteObjectNoLock(object);
}

void DeleteObject(Object* object)
{
    if (object == nullptr)
        return;
    void (*forget)(InstanceID) = GetObjectSystemHooks().forgetObjectLocation;
    // Runs before Unregister zeroes the ID the hook needs, and before the object lock is taken,
    // which keeps to the lock order above.
    if (object->IsPersistent() && forget != nullptr)
        forget(object->GetInstanceID());
    DeleteObjectKeepPersistent(object);
}

// Skips Unregister, so no destroy event is sent and CleanupBeforeDestroy is not called. Using it
// on a registered object would leave a dangling pointer in the map and its class set.
void DeleteUnregisteredObject(Object* object)
{
    if (object != nullptr)
        DestroyAndFree(object);
}

uint32_t GetDisallowedCallFlags()
{
    return s_DisallowedCallFlags;
}

// Returns the old flags so that a caller can restore them afterwards.
uint32_t SetDisallowedCallFlags(uint32_t flags)
{
    uint32_t previous = s_DisallowedCallFlags;
    s_DisallowedCallFlags = flags;
    return previous;
}

// Only fills in a record by value; nothing is registered until the record is passed to
// RegisterType.
RTTI DescribeObjectClass(const RTTI* base, RTTIFactory factory, const char* className, const char* classNamespace,
                         const char* module, int32_t classID, int32_t size, int flags)
{
    RTTI record;
    record.base = base;
    record.factory = factory;
    record.className = className;
    record.classNamespace = classNamespace;
    record.module = module;
    record.persistentTypeID = classID;
    record.size = size;
    record.isAbstract = (flags & kClassFlagAbstract) != 0;
    record.isSealed = (flags & kClassFlagSealed) != 0;
    return record;
}

// The description is built in a local record, and destination tells RegisterType which static
// record the class owns.
void RegisterObjectClass(RTTI& destination, const RTTI* base, RTTIFactory factory, const char* className,
                         const char* classNamespace, const char* module, int32_t classID, int32_t size, int flags,
                         const ObjectClassCallbacks& callbacks, const TypeAttribute* attributes, uint64_t attributeCount)
{
    TypeRegistrationDesc desc;
    desc.init = DescribeObjectClass(base, factory, className, classNamespace, module, classID, size, flags);
    desc.init.attributes = attributes;
    desc.init.attributeCount = attributeCount;
    desc.destination = &destination;
    desc.initialize = callbacks.initialize;
    desc.postInitialize = callbacks.postInitialize;
    desc.cleanup = callbacks.cleanup;
    RegisterType(desc);
}

void Object::RegisterClass()
{
    RegisterObjectClass(s_TypeRecord, nullptr, nullptr, "Object", "", "Core", 0, int32_t(sizeof(Object)), kClassFlagAbstract);
}

void EditorExtension::RegisterClass()
{
    RegisterObjectClassOf<EditorExtension>("EditorExtension", "", "Core", 18, kClassFlagAbstract);
}

void InitializeObjectSystem()
{
    // A second call does nothing. The map pointer doubles as the initialized flag for the whole
    // system.
    if (g_InstanceIdMap != nullptr)
        return;
    s_BaseObjectLabel = static_cast<MemLabelId*>(ZELKO_MALLOC(kMemBaseObject, sizeof(MemLabelId)));
    *s_BaseObjectLabel = kMemBaseObject;
    s_ObjectLock = ZELKO_NEW(Mutex, kMemBaseObject)();
    CreateTypeRegistry();
    g_InstanceIdMap = ZELKO_NEW(InstanceIdMapTable, kMemBaseObject)(kMemBaseObject);
    // Reserving the buckets now spares rehashing while objects are loaded. It also makes the map
    // sparse, which ForEachLoadedObject takes into account.
    g_InstanceIdMap->Resize(kInitialMapBuckets);
    s_ClassSets = static_cast<ClassObjectSet*>(ZELKO_MALLOC(kMemBaseObject, sizeof(ClassObjectSet) * kClassSetCount));
    // The array is raw memory, so each set is constructed in place, and CleanupObjectSystem has to
    // call each destructor by hand.
    for (int i = 0; i < kClassSetCount; ++i)
        new (&s_ClassSets[i]) ClassObjectSet(kMemHashMap);
    // Needs the type registry created above, and comes first among the classes because Object is
    // the root of their base chain.
    Object::RegisterClass();
}

void CleanupObjectSystem()
{
    if (g_InstanceIdMap == nullptr)
        return;
    // The map and the sets hold plain pointers, so removing them destroys no object that is still
    // registered.
    ZELKO_DELETE(g_InstanceIdMap, kMemBaseObject);
    for (int i = 0; i < kClassSetCount; ++i)
        s_ClassSets[i].~ClassObjectSet();
    ZELKO_FREE(kMemBaseObject, s_ClassSets);
    s_ClassSets = nullptr;
    DestroyTypeRegistry();
    ZELKO_DELETE(s_ObjectLock, kMemBaseObject);
    ZELKO_FREE(kMemBaseObject, s_BaseObjectLabel);
    s_BaseObjectLabel = nullptr;
}

bool IsObjectSystemInitialized()
{
    return g_InstanceIdMap != nullptr;
}

namespace
{
void InitializeObjectSystemNode(void*)
{
    InitializeObjectSystem();
}
void CleanupObjectSystemNode(void*)
{
    CleanupObjectSystem();
}
InitCleanupRegistry::Node s_ObjectSystemNode;
// Constructed during static initialization, this hands both callbacks to the init and cleanup
// registry, so start-up code need not call the object system by name.
RegisterInitCleanup s_ObjectSystemRegistration(s_ObjectSystemNode, &InitializeObjectSystemNode, &CleanupObjectSystemNode, 0);
}

#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include <atomic>
#include <chrono>
#include <cstring>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjects.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/OpenHashMap.h"

namespace
{
// One candidate of the collection: the object and, packed in one word, its type index and the
// marked, persistent and root bits.
struct CollectorEntry
{
    Object* object;
    uint32_t bits;
    uint32_t unused;

    static constexpr uint32_t kTypeIndexMask = (1u << 29) - 1;
    static constexpr uint32_t kMarked = 1u << 29;
    static constexpr uint32_t kPersistent = 1u << 30;
    static constexpr uint32_t kRoot = 1u << 31;

    uint32_t TypeIndex() const { return bits & kTypeIndexMask; }
    // The class test from the stored type index, without the object's virtual type query; an
    // object registered without an index (the flag word's unset value) is asked.
    bool Is(const RTTI& type) const
    {
        const uint32_t index = TypeIndex();
        if (index != Object::kTypeIndexUnset)
            return index - type.typeIndex < type.subtreeCount;
        return object->IsDerivedFrom(type);
    }
    template<class T>
    bool Is() const { return Is(*T::GetTypeStatic()); }
    bool IsMarked() const { return (bits & kMarked) != 0; }
    bool IsPersistent() const { return (bits & kPersistent) != 0; }
    bool IsRoot() const { return (bits & kRoot) != 0; }
};
static_assert(sizeof(CollectorEntry) == 16);

// Which walk an entry's class takes, decided once per type index instead of by a chain of class
// tests per entry: the first of game object, transform, material and behaviour the class derives
// from; the mesh collider, box collider, mesh filter, mesh renderer and text asset classes
// themselves (a class derived from one of them may store references of its own, so it takes the
// general rule); else any other component (the general rule) or
// any other class (the general rule). Objects registered without a type index ask their class
// record. A text asset stores its name and text only: marking it is all its walk does, and its
// object is never read.
enum CollectorKind : uint8_t
{
    kKindOther,
    kKindComponent,
    kKindGameObject,
    kKindTransform,
    kKindMaterial,
    kKindBehaviour,
    kKindMeshCollider,
    kKindBoxCollider,
    kKindMeshFilter,
    kKindMeshRenderer,
    kKindTextAsset,
    kKindAskObject
};
// Every value the flag word's type index field can hold.
constexpr uint32_t kKindTableSize = 1u << (32 - Object::kTypeIndexShift);

constexpr uint32_t kKeepWhenUnusedHideFlag = 32;
constexpr uint32_t kReferenceScanFlags = kTransferInternalPass | kTransferReferenceScan;
// Wrappers are reported one by one, so that what they reach is marked while the walk still runs.
constexpr int kLivenessBatchSize = 1;
// Entries the batched walk follows at once: enough that the memory loads of one batch's objects,
// of the objects they reference, of the index map's buckets and of the entries overlap, few
// enough that the batch's objects are still in the cache when their references are read.
constexpr size_t kMarkBatchSize = 64;
// Slots of the batched walk's record of the IDs it has already handed to the lookup: the shared
// assets and a hierarchy's game objects are named over and over, and each repeat found there
// costs a compare instead of a hash and a lookup. Small enough to stay in the first-level cache.
constexpr uint32_t kSeenSlotBits = 8;

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

uint32_t NextPowerOfTwo(uint64_t value)
{
    uint64_t p = 1;
    while (p < value)
        p <<= 1;
    return uint32_t(p);
}
}

// The marking state of one collection: the candidates, the index map from instance ID to entry
// (unmarked candidates only), the shared stack of roots found before marking with its root
// counter, and the stack of the marking thread. Lives for one call on the main thread.
//
// A direct walk follows every reference its class's transfer stores, so that taking it instead of
// the transfer never lets go of an object still named; only a component's own game object is
// left out for a scene component, whose game object is no candidate.
//
// With the fast paths, entries are followed in batches (kMarkBatchSize): the references each walk
// finds are gathered first (objects as pointers, the rest as instance IDs), then turned into
// IDs, looked up and marked together. The set of marked entries is the
// same as that of the walk one entry at a time; only the order in which they are reached differs.
// The general walk (useFastPaths false) keeps the plain order: one entry, then its references.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    GenericSlowGarbageCollector(bool useManagedHeap, bool useFastPaths)
        : m_Objects(kMemTempAlloc), m_SharedStack(kMemDynamicArray), m_RootCounter(0), m_IndexMap(kMemTempAlloc),
          m_Stack(kMemTempAlloc), m_Transfer(kReferenceScanFlags, false), m_UseStack(false),
          m_UseManagedHeap(useManagedHeap), m_UseFastPaths(useFastPaths), m_Liveness(nullptr),
          m_NotTraversed(GetTrackedAssetTypeSet())
    {
        m_Transfer.SetFunctor(this);
    }

    int32_t RemapID(int32_t instanceID, uint32_t) override
    {
        MarkInstanceID(instanceID);
        return instanceID;
    }

    void FindLiveObjects(bool nonPersistentRoots);
    void CreateObjectMapping();
    void MarkObjects();
    void DeleteObjects();

    void MarkInstanceID(int32_t instanceID)
    {
        if (instanceID == 0)
            return;
        if (m_Gathering)
        {
            if (!SeenBefore(instanceID))
                m_FoundIDs.push_back(FoundReference{instanceID, 0});
            return;
        }
        const uint32_t* index = m_IndexMap.FindValue(instanceID);
        if (index != nullptr)
            MarkEntry(*index);
    }
    void MarkObject(const Object* object)
    {
        if (object == nullptr)
            return;
        if (m_Gathering)
        {
            // The components of one game object are walked one after another, each naming the
            // game object: it is looked up once.
            if (!m_FoundObjects.empty() && m_FoundObjects.back() == object)
                return;
            // Its ID is read once the whole batch is walked.
            m_FoundObjects.push_back(object);
            return;
        }
        MarkInstanceID(object->GetInstanceID());
    }

private:
    // True when the batched walk has already handed this (nonzero) ID to the lookup in this
    // collection; else records it. Every ID handed over is looked up and marked by the end of its
    // batch, and marking twice changes nothing, so a repeat may be dropped. A slot holds the last
    // ID that fell in it: an ID pushed out of it is only looked up once more.
    bool SeenBefore(int32_t instanceID)
    {
        int32_t& slot = m_Seen[(uint32_t(instanceID) * 0x9E3779B1u) >> (32 - kSeenSlotBits)];
        if (slot == instanceID)
            return true;
        slot = instanceID;
        return false;
    }
    static void AddCandidate(Object* object, void* self);
    static void MarkReportedWrappers(ScriptingObjectPtr* wrappers, int count, void* self);
    // True when the entry was pushed to be followed.
    bool MarkEntry(uint32_t index)
    {
        CollectorEntry& entry = m_Objects[index];
        if (entry.IsMarked())
            return false;
        entry.bits |= CollectorEntry::kMarked;
        if (m_NotTraversed.Contains(entry.TypeIndex()))
            return false;
        (m_UseStack ? m_Stack : m_SharedStack).push_back(index);
        return true;
    }
    void ProcessEntry(uint32_t index);
    // The direct walk of the entry's kind; false when it takes the general rule instead.
    bool ProcessDirect(const CollectorEntry& entry, CollectorKind kind);
    // A component's game object is followed only for a persistent component: a scene component's
    // game object is scene structure, which is no candidate.
    void MarkOwner(const Zelko::Component& component, bool persistent)
    {
        if (persistent)
            MarkObject(component.GetGameObjectPtr());
    }
    void ProcessTransform(const Transform& transform, bool persistent);
    void ProcessBehaviour(MonoBehaviour& behaviour, bool persistent);
    void ProcessMeshRenderer(const MeshRenderer& renderer, bool persistent);
    void DrainStack();
    void DropUnreadRoots();
    void MarkInBatches();
    void ProcessBatch();
    void FillKindTable();
    static CollectorKind KindOfTypeIndex(uint32_t typeIndex);
    CollectorKind KindOf(const CollectorEntry& entry) const
    {
        const CollectorKind kind = CollectorKind(m_Kinds[entry.TypeIndex() & (kKindTableSize - 1)]);
        if (kind != kKindAskObject)
            return kind;
        return KindOfTypeIndex(entry.object->GetType()->typeIndex);
    }

    dynamic_array<CollectorEntry> m_Objects;
    dynamic_array<uint32_t> m_SharedStack;
    std::atomic<int32_t> m_RootCounter;
    OpenHashMap<InstanceID, uint32_t> m_IndexMap;
    dynamic_array<uint32_t> m_Stack;
    PPtrRemapTransfer m_Transfer;
    bool m_UseStack;
    bool m_UseManagedHeap;
    bool m_UseFastPaths;
    bool m_NonPersistentRoots = false;
    // The batched walk's gathering state: while set, marking only records what it is shown.
    bool m_Gathering = false;
    dynamic_array<uint32_t> m_Batch{kMemTempAlloc};
    dynamic_array<const Object*> m_FoundObjects{kMemTempAlloc};
    // A reference found by the batched walk, its hash taken once for its lookup.
    struct FoundReference
    {
        int32_t id;
        uint32_t hash;
    };
    dynamic_array<FoundReference> m_FoundIDs{kMemTempAlloc};
    ScriptingLivenessState* m_Liveness;
    const TypeAttributeSet& m_NotTraversed;
    uint8_t m_Kinds[kKindTableSize];
    // The entries of a batch that take a direct walk, with their kind.
    struct DirectEntry
    {
        const CollectorEntry* entry;
        CollectorKind kind;
    };
    DirectEntry m_Direct[kMarkBatchSize];
    int32_t m_Seen[1u << kSeenSlotBits];
};

void MarkUnusedAssetRoot(GenericSlowGarbageCollector& collector, int32_t instanceID)
{
    collector.MarkInstanceID(instanceID);
}

void GenericSlowGarbageCollector::AddCandidate(Object* object, void* self)
{
    GenericSlowGarbageCollector& collector = *static_cast<GenericSlowGarbageCollector*>(self);
    CollectorEntry entry{object, object->GetRuntimeTypeIndex() & CollectorEntry::kTypeIndexMask, 0};
    const bool persistent = object->IsPersistent();
    if (persistent)
        entry.bits |= CollectorEntry::kPersistent;
    if ((object->GetHideFlags() & kKeepWhenUnusedHideFlag) != 0 || (collector.m_NonPersistentRoots && !persistent))
        entry.bits |= CollectorEntry::kRoot;
    collector.m_Objects.push_back(entry);
}

void GenericSlowGarbageCollector::FindLiveObjects(bool nonPersistentRoots)
{
    m_NonPersistentRoots = nonPersistentRoots;
    const size_t loaded = GetLoadedObjectCount();
    m_Objects.reserve(loaded);
    m_SharedStack.reserve(loaded);
    ForEachLoadedObject(&AddCandidate, this);

    // Scene structure is never unloaded here, and components in use keep what they reference.
    size_t count = m_Objects.size();
    size_t i = 0;
    while (i < count)
    {
        CollectorEntry& entry = m_Objects[i];
        Object* object = entry.object;
        if (!entry.IsPersistent() && (entry.Is<GameObject>() || entry.Is<Transform>()))
        {
            entry = m_Objects[--count];
            continue;
        }
        bool markNow = entry.IsRoot();
        if (!entry.IsPersistent() && entry.Is<Zelko::Component>())
        {
            if (entry.Is<MonoBehaviour>())
                markNow = markNow || static_cast<Zelko::Component*>(object)->GetGameObjectPtr() != nullptr;
            else
                markNow = true;
        }
        if (markNow)
            MarkEntry(uint32_t(i));
        ++i;
    }
    m_Objects.resize_uninitialized(count);
}

void GenericSlowGarbageCollector::CreateObjectMapping()
{
    m_IndexMap.Resize(NextPowerOfTwo(uint64_t(m_Objects.size()) * 3));
    for (size_t i = 0; i < m_Objects.size(); ++i)
        if (!m_Objects[i].IsMarked())
            m_IndexMap.Insert(m_Objects[i].object->GetInstanceID(), uint32_t(i));
}

CollectorKind GenericSlowGarbageCollector::KindOfTypeIndex(uint32_t typeIndex)
{
    const auto derives = [typeIndex](const RTTI* type) { return typeIndex - type->typeIndex < type->subtreeCount; };
    if (derives(GameObject::GetTypeStatic()))
        return kKindGameObject;
    if (derives(Transform::GetTypeStatic()))
        return kKindTransform;
    if (derives(Material::GetTypeStatic()))
        return kKindMaterial;
    if (derives(MonoBehaviour::GetTypeStatic()))
        return kKindBehaviour;
    if (typeIndex == MeshCollider::GetTypeStatic()->typeIndex)
        return kKindMeshCollider;
    if (typeIndex == BoxCollider::GetTypeStatic()->typeIndex)
        return kKindBoxCollider;
    if (typeIndex == MeshFilter::GetTypeStatic()->typeIndex)
        return kKindMeshFilter;
    if (typeIndex == MeshRenderer::GetTypeStatic()->typeIndex)
        return kKindMeshRenderer;
    if (typeIndex == TextAsset::GetTypeStatic()->typeIndex)
        return kKindTextAsset;
    return derives(Zelko::Component::GetTypeStatic()) ? kKindComponent : kKindOther;
}

// Indices past the registry's classes belong to no class: the general rule.
void GenericSlowGarbageCollector::FillKindTable()
{
    const uint32_t registered = uint32_t(GetRuntimeTypeTable().count) < kKindTableSize ? uint32_t(GetRuntimeTypeTable().count) : kKindTableSize;
    for (uint32_t index = 0; index < registered; ++index)
        m_Kinds[index] = KindOfTypeIndex(index);
    memset(m_Kinds + registered, kKindOther, kKindTableSize - registered);
    m_Kinds[Object::kTypeIndexUnset] = kKindAskObject;
}

void GenericSlowGarbageCollector::MarkReportedWrappers(ScriptingObjectPtr* wrappers, int count, void* self)
{
    GenericSlowGarbageCollector& collector = *static_cast<GenericSlowGarbageCollector*>(self);
    for (int i = 0; i < count; ++i)
        collector.MarkInstanceID(GetInstanceIDFromScriptingWrapper(wrappers[i]));
}

void GenericSlowGarbageCollector::DrainStack()
{
    while (!m_Stack.empty())
    {
        const uint32_t index = m_Stack.back();
        m_Stack.pop_back();
        ProcessEntry(index);
    }
}

void GenericSlowGarbageCollector::MarkObjects()
{
    for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
        MarkObject(GetManagerFromTable(slot));
    if (m_UseFastPaths)
    {
        FillKindTable();
        DropUnreadRoots();
    }
    m_RootCounter.store(int32_t(m_SharedStack.size()));
    // Roots found from here on are followed from the marking thread's own stack: the shared stack
    // is only read below its counter.
    m_UseStack = true;

    ScriptingClassPtr objectClass = nullptr;
    if (m_UseManagedHeap)
        if (MonoManager* manager = GetMonoManager())
            objectClass = manager->GetClassForEngineType(Object::GetTypeStatic());
    if (objectClass != nullptr)
        m_Liveness = BeginScriptingLivenessCalculation(objectClass, kLivenessBatchSize, &MarkReportedWrappers, this,
                                                       nullptr, nullptr);
    GetGlobalCallbacks().addUnusedAssetRoots.Invoke(*this);
    if (m_Liveness != nullptr)
        ScriptingLivenessFromStatics(m_Liveness);

    if (m_UseFastPaths)
        MarkInBatches();
    for (;;)
    {
        const int32_t root = m_RootCounter.fetch_sub(1) - 1;
        if (root >= 0)
            ProcessEntry(m_SharedStack[root]);
        else if (m_Stack.empty())
            break;
        else
        {
            const uint32_t index = m_Stack.back();
            m_Stack.pop_back();
            ProcessEntry(index);
        }
        DrainStack();
    }

    if (m_Liveness != nullptr)
    {
        EndScriptingLivenessCalculation(m_Liveness);
        m_Liveness = nullptr;
    }
}

// Before the roots are shared: the marked roots whose walk reads nothing (text assets) leave the
// shared stack in one pass over their entries, so that batches are filled with roots that have
// references to follow and no root's object is loaded for nothing.
void GenericSlowGarbageCollector::DropUnreadRoots()
{
    uint32_t* roots = m_SharedStack.data();
    size_t kept = 0;
    for (size_t i = 0; i < m_SharedStack.size(); ++i)
    {
        const uint32_t index = roots[i];
        roots[kept] = index;
        kept += m_Kinds[m_Objects[index].TypeIndex() & (kKindTableSize - 1)] != kKindTextAsset;
    }
    m_SharedStack.resize_uninitialized(kept);
}

// Takes the marking thread's own stack first, then the shared roots, a batch at a time, until
// both are empty (the loop after it then finds nothing left).
void GenericSlowGarbageCollector::MarkInBatches()
{
    memset(m_Seen, 0, sizeof(m_Seen));
    m_Batch.reserve(kMarkBatchSize);
    bool rootsLeft = true;
    for (;;)
    {
        // The top of the stack as one block: the order within a batch is free.
        const size_t fromStack = m_Stack.size() < kMarkBatchSize ? m_Stack.size() : kMarkBatchSize;
        m_Batch.resize_uninitialized(fromStack);
        // An empty stack may hold no storage at all, and memcpy takes no null source.
        if (fromStack != 0)
        {
            memcpy(m_Batch.data(), m_Stack.data() + m_Stack.size() - fromStack, fromStack * sizeof(uint32_t));
            m_Stack.resize_uninitialized(m_Stack.size() - fromStack);
        }
        if (rootsLeft && fromStack < kMarkBatchSize)
        {
            // The roots below the counter are taken several at once, by one decrement.
            const int32_t wanted = int32_t(kMarkBatchSize - fromStack);
            const int32_t end = m_RootCounter.fetch_sub(wanted);
            int32_t begin = end - wanted;
            if (begin <= 0)
            {
                // What was taken past the bottom goes back, so the loop that follows sees none left.
                m_RootCounter.fetch_add(-begin);
                rootsLeft = false;
                begin = 0;
            }
            if (end > begin)
            {
                m_Batch.resize_uninitialized(fromStack + size_t(end - begin));
                memcpy(m_Batch.data() + fromStack, m_SharedStack.data() + begin, size_t(end - begin) * sizeof(uint32_t));
            }
        }
        if (m_Batch.empty())
            return;
        ProcessBatch();
    }
}

void GenericSlowGarbageCollector::ProcessBatch()
{
    // The general rule, the most common walk, goes first and without the class dispatch; the
    // others wait in the direct list.
    m_Gathering = true;
    size_t direct = 0;
    for (uint32_t index : m_Batch)
    {
        const CollectorEntry& entry = m_Objects[index];
        const uint8_t kind = m_Kinds[entry.TypeIndex() & (kKindTableSize - 1)];
        if (kind == kKindOther)
            entry.object->VirtualTransferRemapPPtrs(m_Transfer);
        else if (kind != kKindTextAsset)
            m_Direct[direct++] = DirectEntry{&entry, CollectorKind(kind)};
    }
    for (size_t i = 0; i < direct; ++i)
    {
        const DirectEntry& d = m_Direct[i];
        const CollectorKind kind = d.kind != kKindAskObject ? d.kind : KindOfTypeIndex(d.entry->object->GetType()->typeIndex);
        if (!ProcessDirect(*d.entry, kind))
            d.entry->object->VirtualTransferRemapPPtrs(m_Transfer);
    }
    m_Gathering = false;
    for (FoundReference& found : m_FoundIDs)
        found.hash = m_IndexMap.HashOf(found.id);
    // The objects' IDs, each hashed as it is read (room for all of them is made first).
    const size_t fromIDs = m_FoundIDs.size();
    m_FoundIDs.resize_uninitialized(fromIDs + m_FoundObjects.size());
    FoundReference* next = m_FoundIDs.data() + fromIDs;
    for (const Object* object : m_FoundObjects)
    {
        const int32_t id = object->GetInstanceID();
        if (id == 0 || SeenBefore(id))
            continue;
        *next++ = FoundReference{id, m_IndexMap.HashOf(id)};
    }
    m_FoundIDs.resize_uninitialized(size_t(next - m_FoundIDs.data()));
    m_FoundObjects.clear();
    // A found entry's index takes the place of its hash.
    FoundReference* found = m_FoundIDs.data();
    for (const FoundReference& reference : m_FoundIDs)
        if (const uint32_t* index = m_IndexMap.FindValueHashed(reference.id, reference.hash))
            (found++)->hash = *index;
    for (const FoundReference* reference = m_FoundIDs.data(); reference != found; ++reference)
        MarkEntry(reference->hash);
    m_FoundIDs.clear();
}

void GenericSlowGarbageCollector::ProcessTransform(const Transform& transform, bool persistent)
{
    MarkOwner(transform, persistent);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        MarkObject(&transform.GetChild(i));
    MarkObject(transform.GetParent());
}

void GenericSlowGarbageCollector::ProcessBehaviour(MonoBehaviour& behaviour, bool persistent)
{
    MarkOwner(behaviour, persistent);
    MarkInstanceID(behaviour.GetScript().GetInstanceID());
    if (m_Liveness == nullptr)
        return;
    if (ScriptingObjectPtr instance = behaviour.GetInstance())
        ScriptingLivenessFromRoot(instance, m_Liveness);
    List& coroutines = behaviour.GetActiveCoroutines();
    for (ListElement* e = coroutines.First(); e != coroutines.GetHead(); e = e->GetNext())
        if (ScriptingObjectPtr enumerator = static_cast<Coroutine*>(e)->GetEnumerator())
            ScriptingLivenessFromRoot(enumerator, m_Liveness);
}

// Every reference the renderer's transfer stores: its materials, probe anchor and extra vertex
// streams, then its static batch root and light probe volume override, which a walk that left
// them out would let go while the renderer still names them. The mesh its filter hands it is not
// stored; the filter's own walk keeps it.
void GenericSlowGarbageCollector::ProcessMeshRenderer(const MeshRenderer& renderer, bool persistent)
{
    MarkOwner(renderer, persistent);
    const int materials = renderer.GetMaterialCount();
    for (int i = 0; i < materials; ++i)
        MarkInstanceID(renderer.Renderer::GetMaterialID(i));
    MarkInstanceID(renderer.GetProbeAnchor());
    MarkInstanceID(renderer.GetAdditionalVertexStreams());
    MarkInstanceID(renderer.GetStaticBatchRoot());
    MarkInstanceID(renderer.GetLightProbeVolumeOverride());
}

void GenericSlowGarbageCollector::ProcessEntry(uint32_t index)
{
    const CollectorEntry& entry = m_Objects[index];
    if (m_UseFastPaths && ProcessDirect(entry, KindOf(entry)))
        return;
    entry.object->VirtualTransferRemapPPtrs(m_Transfer);
}

bool GenericSlowGarbageCollector::ProcessDirect(const CollectorEntry& entry, CollectorKind kind)
{
    Object* object = entry.object;
    switch (kind)
    {
        case kKindMeshCollider:
        {
            const MeshCollider& collider = *static_cast<const MeshCollider*>(object);
            MarkOwner(collider, entry.IsPersistent());
            MarkInstanceID(collider.GetMaterial());
            MarkInstanceID(collider.GetSharedMesh());
            return true;
        }
        case kKindBoxCollider:
        {
            const BoxCollider& collider = *static_cast<const BoxCollider*>(object);
            MarkOwner(collider, entry.IsPersistent());
            MarkInstanceID(collider.GetMaterial());
            return true;
        }
        case kKindMeshFilter:
        {
            const MeshFilter& filter = *static_cast<const MeshFilter*>(object);
            MarkOwner(filter, entry.IsPersistent());
            MarkInstanceID(filter.GetSharedMesh());
            return true;
        }
        case kKindMeshRenderer:
            ProcessMeshRenderer(*static_cast<const MeshRenderer*>(object), entry.IsPersistent());
            return true;
        case kKindTextAsset:
            return true;
        case kKindGameObject:
            if (entry.IsPersistent())
                for (const ComponentPair& pair : static_cast<GameObject*>(object)->GetComponentContainer())
                    MarkObject(pair.component);
            return true;
        case kKindTransform:
            ProcessTransform(*static_cast<Transform*>(object), entry.IsPersistent());
            return true;
        case kKindMaterial:
            static_cast<Material*>(object)->MarkDependencies(*this);
            return true;
        case kKindBehaviour:
            // Without the managed heap a behaviour's script fields are found only by its
            // transfer; one without a script instance has none, and its transfer reaches what
            // the direct walk does.
            if (m_UseManagedHeap || static_cast<MonoBehaviour*>(object)->GetInstance() == nullptr)
            {
                ProcessBehaviour(*static_cast<MonoBehaviour*>(object), entry.IsPersistent());
                return true;
            }
            return false;
        default:
            return false;
    }
}

void GenericSlowGarbageCollector::DeleteObjects()
{
    dynamic_array<int32_t> unused(kMemTempAlloc);
    dynamic_array<int32_t> behaviours(kMemTempAlloc);
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        if (m_Objects[i].IsMarked())
            continue;
        Object* object = m_Objects[i].object;
        unused.push_back(object->GetInstanceID());
        if (m_Objects[i].Is<MonoBehaviour>())
            behaviours.push_back(object->GetInstanceID());
    }
    // OnDisable of scriptable objects may destroy or create objects: each behaviour is looked up
    // again, and the deleter skips IDs that are gone.
    for (size_t i = 0; i < behaviours.size(); ++i)
        if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::FindObjectInMemory(behaviours[i])))
            behaviour->WillUnloadScriptInstance();
    DeleteObjectsByInstanceID(unused.data(), int(unused.size()));
}

void GarbageCollectSharedAssets(bool useManagedHeap, bool nonPersistentRoots, bool useFastPaths)
{
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point start = Clock::now();
    const size_t loadedBefore = GetLoadedObjectCount();
    GenericSlowGarbageCollector collector(useManagedHeap, useFastPaths);

    collector.FindLiveObjects(nonPersistentRoots);
    const double findLive = MillisecondsSince(start);

    const Clock::time_point mappingStart = Clock::now();
    collector.CreateObjectMapping();
    const double mapping = MillisecondsSince(mappingStart);

    const Clock::time_point markStart = Clock::now();
    collector.MarkObjects();
    const double mark = MillisecondsSince(markStart);
    if (GetLoadedObjectCount() != loadedBefore)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    const Clock::time_point deleteStart = Clock::now();
    collector.DeleteObjects();
    const double deletion = MillisecondsSince(deleteStart);

    const size_t loadedNow = GetLoadedObjectCount();
    PrintfConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  int(loadedBefore) - int(loadedNow), int(loadedNow));
    PrintfConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                  MillisecondsSince(start), findLive, mapping, mark, deletion);
}

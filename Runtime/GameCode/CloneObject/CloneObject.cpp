/*
 * Clones objects in stages that share one list of source and clone instance IDs.
 * CollectObjectsToClone creates the clones, copying a transform hierarchy as a block, and sorts
 * the list. CloneObjectsImpl then streams each remaining source's data into its clone and
 * redirects references through that list, which works because the clones already exist by then.
 * Names and poses are set next, and AwakeClonedObjects runs last, so awakening code meets finished
 * objects. Between stages objects are found again by ID rather than by kept pointers.
 */
#include "Runtime/GameCode/CloneObject/CloneObject.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/LoadedObjectAwakeQueue.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Transform/RectTransform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
constexpr uint32_t kCloneWriteFlags = kTransferSkipHierarchy;
constexpr uint32_t kCloneRemapFlags = kTransferSkipHierarchy | kTransferCloning;
constexpr uint32_t kCloneReadFlags = kTransferCloneRead | kTransferSkipHierarchy | kTransferCloning;
constexpr size_t kReservedPairs = 64;
// Scratch arrays of up to about 2,000 bytes stay on the stack.
constexpr uint32_t kStackTransformSlots = 249;
constexpr uint32_t kStackSlotNumbers = 499;
void (*s_ClonePreparer)(Object& clone, Object& source) = nullptr;

// Pointers or slot numbers indexed by hierarchy slot: on the stack when few, else temporary memory.
template<class T, uint32_t StackCount>
class SlotScratch
{
public:
    explicit SlotScratch(uint32_t count) : m_Heap(kMemTempAlloc), m_Data(m_Stack)
    {
        if (count > StackCount)
        {
            m_Heap.resize_initialized(count, T());
            m_Data = m_Heap.data();
        }
    }
    T& operator[](uint32_t i) { return m_Data[i]; }
    T* data() { return m_Data; }

private:
    T m_Stack[StackCount] = {};
    dynamic_array<T> m_Heap;
    // Points into m_Stack or into m_Heap's storage, so an instance has to stay where it was built.
    T* m_Data;
};

Object* ResolveLiveOrLoaded(int32_t id)
{
    return Object::IDToPointer(id);
}

const CloneRemapPair* FindPair(const CloneRemapList& remap, int32_t sourceID)
{
    // lower_bound gives the first pair not below sourceID, which may be a different one: with
    // sources 10 and 20, asking for 15 lands on 20, so the ID is compared before the pair is
    // returned.
    auto it = std::lower_bound(remap.begin(), remap.end(), sourceID,
                               [](const CloneRemapPair& pair, int32_t id) { return pair.sourceID < id; });
    return it != remap.end() && it->sourceID == sourceID ? &*it : nullptr;
}

// The cloning filters of the tree copy: only the interests that follow from the types survive,
// every clone starts out changed for the has-changed system, and of the hierarchy interests only
// the rect-transform parent system's is kept.
void GetCloneFilters(uint64_t& interestFilter, uint64_t& extraChanged, uint32_t& hierarchyFilter)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    interestFilter = dispatch != nullptr ? dispatch->GetTypeBoundSystems() : 0;
    int32_t hasChanged = Transform::GetHasChangedSystem();
    // A negative index means there is no such system and gives an empty mask; shifting by it would
    // be undefined. Index 3 gives 8.
    extraChanged = hasChanged >= 0 ? uint64_t(1) << hasChanged : 0;
    int32_t parentSystem = UI::RectTransform::GetParentHierarchyChangeSystem();
    hierarchyFilter = parentSystem >= 0 ? uint32_t(1) << parentSystem : 0;
}

void AppendPair(CloneRemapList& remap, const Object& source, const Object& clone)
{
    remap.push_back(CloneRemapPair{source.GetInstanceID(), clone.GetInstanceID()});
}

// Copies the subtree of sourceRoot (as a new tree, or under parent) with a new game object and
// new components for every node; the clones' state comes later from the data copy.
void CloneHierarchy(Transform& sourceRoot, Transform* parent, CloneRemapList& remap)
{
    TransformAccess access = sourceRoot.GetTransformAccess();
    uint32_t count = access.hierarchy->subtreeSize[access.index];
    if (parent != nullptr)
    {
        // Growing the parent's block may move the source when both are in one tree.
        parent->EnsureHierarchyCapacity(count);
        access = sourceRoot.GetTransformAccess();
    }
    TransformHierarchy& source = *access.hierarchy;

    uint64_t interestFilter, extraChanged;
    uint32_t hierarchyFilter;
    GetCloneFilters(interestFilter, extraChanged, hierarchyFilter);

    TransformHierarchy* target = nullptr;
    // first stays 0 for a fresh tree, whose copied root is read from slot 0; under a parent,
    // CopySubtreeInto reports the ends of the chain it filled.
    int32_t first = 0, last = -1, parentSlot = -1, parentLast = -1;
    if (parent != nullptr)
    {
        target = parent->GetHierarchyNoSync();
        parentSlot = int32_t(parent->GetNodeIndexNoSync());
        parentLast = int32_t(parent->GetLastDescendantIndex());
        TransformHierarchy::CopySubtreeInto(source, access.index, *target, first, last, interestFilter, extraChanged,
                                            hierarchyFilter, true);
    }
    else
    {
        target = TransformHierarchy::Create(count, kMemTransform);
        // Nothing has been paired yet, so the remap list stays empty and CloneObjectsImpl ends up
        // returning null.
        if (target == nullptr)
            return;
        TransformHierarchy::CopySubtreeToFresh(source, access.index, *target, interestFilter, extraChanged,
                                               hierarchyFilter, true);
    }

    // Sized by capacity rather than count, because both arrays are indexed by slot and the nodes
    // follow nextIndex, not consecutive slots.
    SlotScratch<Transform*, kStackTransformSlots> sourcePerCloneSlot(target->capacity);
    SlotScratch<int32_t, kStackSlotNumbers> sourceSlotToCloneSlot(source.capacity);
    int32_t slot = first;
    for (uint32_t i = 0; i < count && slot != -1; ++i, slot = target->nextIndex[slot])
    {
        // The block copy left source pointers in the new slots. Each is noted here before the
        // component loop overwrites it with the clone, since the parent pass still has to get from
        // a clone slot to its source slot.
        Transform* sourceTransform = target->transforms[slot];
        sourcePerCloneSlot[uint32_t(slot)] = sourceTransform;
        sourceSlotToCloneSlot[sourceTransform->GetNodeIndexNoSync()] = slot;

        const GameObject& sourceObject = sourceTransform->GetGameObject();
        GameObject* clone = static_cast<GameObject*>(CreateObjectOfType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic(),
                                                                        0, kMemBaseObject, kCreateObjectDefaultNoLock));
        AppendPair(remap, sourceObject, *clone);
        clone->CopyStateForClone(sourceObject);
        const GameObject::Container& sourceComponents = sourceObject.GetComponentContainer();
        GameObject::Container& components = clone->GetComponentContainer();
        // Same size and order as the source, so component indices match; where the source
        // component is null, the clone keeps an empty entry.
        components.resize_initialized(sourceComponents.size(), ComponentPair{RTTI::kUndefinedTypeIndex, nullptr});
        for (size_t c = 0; c < sourceComponents.size(); ++c)
        {
            Zelko::Component* sourceComponent = sourceComponents[c].GetComponentPtr();
            if (sourceComponent == nullptr)
                continue;
            Zelko::Component* component = static_cast<Zelko::Component*>(ProduceCloneOf(*sourceComponent));
            components[c].Set(component);
            component->SetGameObjectInternal(clone);
            AppendPair(remap, *sourceComponent, *component);
            if (sourceComponent == sourceTransform)
                target->transforms[slot] = static_cast<Transform*>(component);
        }
    }

    slot = first;
    for (uint32_t i = 0; i < count && slot != -1; ++i, slot = target->nextIndex[slot])
    {
        // Parents are translated through the source's slots: if source slots 5 and 6, parent and
        // child, became 0 and 1, then slot 1 has source father 5 and gets parent 0. The first node
        // is handled apart, since its source father may be -1 or outside the copy; it takes
        // parentSlot, which is -1 for a new tree.
        int32_t sourceFather = source.parentIndex[sourcePerCloneSlot[uint32_t(slot)]->GetNodeIndexNoSync()];
        target->parentIndex[slot] = slot == first ? parentSlot : sourceSlotToCloneSlot[uint32_t(sourceFather)];
    }
    TransformHierarchy::RelinkClonedTransforms(*target, sourcePerCloneSlot.data(), sourceSlotToCloneSlot.data(), first);

    if (parent != nullptr)
    {
        // The parent's tree is updated in three places: its child list, the nextIndex chain, where
        // first to last go behind parentLast, and the subtree sizes, which grow by count.
        parent->AppendChildInternal(target->transforms[first]);
        TransformHierarchy::LinkAfter(*target, parentLast, first, last);
        TransformHierarchy::AddToSubtreeSizes(*target, parentSlot, int32_t(count));
    }
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->QueueHierarchy(*target);
}

// The transform a clone is placed by: a game object's own, a component's game object's.
Transform* GetCloneTransform(Object& clone)
{
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(&clone))
        return gameObject->GetTransformPtr();
    if (Zelko::Component* component = dynamic_pptr_cast<Zelko::Component>(&clone))
        return component->GetGameObjectPtr() != nullptr ? component->GetGameObjectPtr()->GetTransformPtr() : nullptr;
    return nullptr;
}

void AppendCloneSuffix(Object& clone)
{
    // Works on a copy of the name, because SetName replaces the text being extended. A component
    // goes by its game object's name, so cloning a component renames the cloned game object.
    core::string name(clone.GetName());
    name += "(Clone)";
    clone.SetName(name.c_str());
}
}

int32_t RemapFunctorTempRemapTable::RemapID(int32_t instanceID, uint32_t)
{
    const CloneRemapPair* pair = FindPair(*m_Remap, instanceID);
    return pair != nullptr ? pair->cloneID : instanceID;
}

Object* ProduceCloneOf(Object& source)
{
    Object* clone = CreateObjectOfType(Object::GetTypeStatic(), source.GetType(), 0, kMemBaseObject, kCreateObjectDefaultNoLock);
    // A script behaviour needs its script (and its managed instance) before any data reaches it.
    if (clone != nullptr && s_ClonePreparer != nullptr)
        s_ClonePreparer(*clone, source);
    return clone;
}

void SetClonePreparer(void (*prepare)(Object& clone, Object& source))
{
    s_ClonePreparer = prepare;
}

void CollectObjectsToClone(Object* source, Transform* parent, CloneRemapList& remap)
{
    remap.reserve(kReservedPairs);
    // Held until all clones exist, because ProduceCloneOf and CloneHierarchy create objects in the
    // no-lock mode.
    LockObjectRegistry();
    Zelko::Component* component = dynamic_pptr_cast<Zelko::Component>(source);
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(source); gameObject != nullptr && gameObject->GetTransformPtr() != nullptr)
        CloneHierarchy(*gameObject->GetTransformPtr(), parent, remap);
    else if (component != nullptr && component->GetGameObjectPtr() != nullptr && component->GetGameObject().GetTransformPtr() != nullptr)
        CloneHierarchy(*component->GetGameObject().GetTransformPtr(), parent, remap);
    else if (Object* clone = ProduceCloneOf(*source))
        AppendPair(remap, *source, *clone);
    UnlockObjectRegistry();
    // Pairs were appended in tree order. FindPair's binary search needs ascending source IDs, and
    // the data copy and the awakening queue now visit the objects in that order too.
    std::sort(remap.begin(), remap.end(), [](const CloneRemapPair& a, const CloneRemapPair& b) { return a.sourceID < b.sourceID; });
}

Object* CloneObjectsImpl(Object* source, Transform* parent, CloneRemapList& remap)
{
    if (source == nullptr)
        return nullptr;
    CollectObjectsToClone(source, parent, remap);

    BlockMemoryCacheWriter writer(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(remap);
    PPtrRemapTransfer remapTransfer(kCloneRemapFlags, true);
    remapTransfer.SetFunctor(&functor);
    for (const CloneRemapPair& pair : remap)
    {
        Object* original = ResolveLiveOrLoaded(pair.sourceID);
        if (original == nullptr)
            continue;
        // Transforms and game objects got their state from the structural copy.
        const RTTI* type = original->GetType();
        // Only these exact types are skipped. A RectTransform is a different type and still goes
        // through the data copy, which brings over its anchors and size.
        if (type == Transform::GetTypeStatic() || type == GameObject::GetTypeStatic())
            continue;
        Object* clone = ResolveLiveOrLoaded(pair.cloneID);
        if (clone == nullptr)
            continue;

        BinaryWriteTransfer write(kCloneWriteFlags);
        write.GetCache().Init(writer);
        original->VirtualTransferWrite(write);
        write.GetCache().End();
        uint64_t size = writer.GetFileLength();

        MemoryCacherReadBlocks reader(writer.GetBlocks(), int32_t(size), writer.GetBlockSize());
        BinaryReadTransfer read(kCloneReadFlags, clone->GetMemoryLabel());
        read.GetCache().Init(reader, 0, size);
        clone->VirtualTransferRead(read);
        read.GetCache().End();

        // Comes after the read, which has just filled the clone with the source's references. A
        // reference to source 10 paired with clone 30 becomes 30; one to an asset without a pair
        // stays as it is.
        clone->VirtualTransferRemapPPtrs(remapTransfer);
    }
    // The clone of the object asked for, not of the tree's root: a component gives its own clone,
    // from which the caller can reach the new game object.
    const CloneRemapPair* result = FindPair(remap, source->GetInstanceID());
    return result != nullptr ? ResolveLiveOrLoaded(result->cloneID) : nullptr;
}

Object* InstantiateWithPose(Object* source, Transform* parent, const Vector3f& position, const Quaternionf& rotation,
                            CloneRemapList& remap)
{
    Object* clone = CloneObjectsImpl(source, parent, remap);
    if (clone == nullptr)
        return nullptr;
    Transform* transform = GetCloneTransform(*clone);
    AppendCloneSuffix(*clone);
    if (transform != nullptr)
    {
        // A rect transform goes through its after-load step before it is posed, and changed rects
        // are brought up to date afterwards, all ahead of the awakening.
        UI::RectTransform* rect = dynamic_pptr_cast<UI::RectTransform>(transform);
        if (rect != nullptr)
            rect->OnAfterLoad(kDefaultAwakeFromLoad);
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        if (rect != nullptr)
            UI::RectTransform::UpdateChangedRectTransforms();
    }
    return clone;
}

void AwakeClonedObjects(Object*& clone, const CloneRemapList& remap)
{
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    queue.Reserve(remap.size());
    // Awakening may destroy the result, so it is looked up by ID afterwards and the old pointer is
    // not followed again; 0 stands for no result.
    int32_t resultID = clone != nullptr ? clone->GetInstanceID() : 0;
    int32_t gameObjectID = 0;
    // Set only when the result is itself a transform; other results that survive keep the pointer
    // they came with.
    if (Transform* transform = dynamic_pptr_cast<Transform>(clone); transform != nullptr && transform->GetGameObjectPtr() != nullptr)
        gameObjectID = transform->GetGameObject().GetInstanceID();
    for (const CloneRemapPair& pair : remap)
    {
        Object* object = ResolveLiveOrLoaded(pair.cloneID);
        if (object == nullptr)
            continue;
        // Hide flags set on the source are not carried over.
        object->SetHideFlags(0);
        queue.Add(*object);
    }
    // Runs only after every clone is queued, so a callback that destroys clones cannot disturb the
    // loop above.
    queue.AwakeForActivation(kInstantiateOrCreateFromCodeAwakeFromLoad);

    if (resultID == 0 || ResolveLiveOrLoaded(resultID) == nullptr)
    {
        clone = nullptr;
        return;
    }
    if (gameObjectID != 0)
    {
        // Awakening may have swapped the transform for another kind.
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(ResolveLiveOrLoaded(gameObjectID));
        clone = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    }
}

Object* CloneObject(Object* source)
{
    CloneRemapList remap(kMemTempAlloc);
    Object* clone = CloneObjectsImpl(source, nullptr, remap);
    if (clone == nullptr)
        return nullptr;
    // Renamed before the awakening, so awakening code already sees the final name.
    AppendCloneSuffix(*clone);
    AwakeClonedObjects(clone, remap);
    return clone;
}

Object* InstantiateObject(Object* source, const Vector3f& position, const Quaternionf& rotation)
{
    CloneRemapList remap(kMemTempAlloc);
    Object* clone = InstantiateWithPose(source, nullptr, position, rotation, remap);
    if (clone == nullptr)
        return nullptr;
    AwakeClonedObjects(clone, remap);
    return clone;
}

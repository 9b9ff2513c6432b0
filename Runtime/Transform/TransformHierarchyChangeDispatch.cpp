/*
 * Tells registered systems about structural changes to transform nodes, and keeps job-facing
 * arrays of transform accesses in step with them. Each system owns one slot whose number is also
 * its bit in a node's `hierarchyInterest`; a callback runs only if the slot hears the change kind
 * and the node carries the bit. The access-array registry is itself a client with two systems:
 * adding an entry marks the node for both, a storage change rewrites the array element, and a
 * destruction clears the element and drops the entry. The dispatch must exist and hold both
 * systems before an added entry can mark its node.
 */
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include <algorithm>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
TransformHierarchyChangeDispatch* s_HierarchyDispatch = nullptr;

// The transform-access array entries, ordered by instance ID (equal IDs in insertion order).
typedef dynamic_array<TransformAccessArrayEntry> TransformAccessEntries;
LazyStaticObject<TransformAccessEntries> s_AccessEntries(kMemTransform, "Transform", "TransformAccessArrayEntries");
// Both handles are -1 while no system is registered; AddTransformAccessArrayEntry tests for that
// before it shifts by them.
TransformHierarchyChangeSystemHandle s_AccessChangeHandle = -1;
TransformHierarchyChangeSystemHandle s_AccessDestroyHandle = -1;

// Answers the half-open run of entries with this ID by binary search, which relies on the order
// AddTransformAccessArrayEntry keeps. Before the first entry is added both pointers are null, so
// callers see an empty run. The pointers go stale as soon as the list is inserted into or erased
// from.
std::pair<TransformAccessArrayEntry*, TransformAccessArrayEntry*> EntriesOf(int32_t instanceID)
{
    TransformAccessEntries* entries = s_AccessEntries.Get();
    if (entries == nullptr)
        return {nullptr, nullptr};
    auto less = [](const TransformAccessArrayEntry& a, const TransformAccessArrayEntry& b) { return a.instanceID < b.instanceID; };
    // The comparison reads the ID alone, so the key's other fields are fillers.
    TransformAccessArrayEntry key{instanceID, nullptr, 0, nullptr};
    auto range = std::equal_range(entries->begin(), entries->end(), key, less);
    return {range.first, range.second};
}

int32_t InstanceIDOfNode(const TransformAccess& access)
{
    Transform* transform = access.hierarchy->transforms[access.index];
    return transform != nullptr ? transform->GetInstanceID() : 0;
}

// Runs when a node has a new block or slot: every array element registered for that transform gets
// the new access, and its array is flagged dirty. One transform may sit in several arrays or
// positions, hence the inner loop.
void OnAccessStorageChanged(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        auto range = EntriesOf(InstanceIDOfNode(accesses[i]));
        for (TransformAccessArrayEntry* entry = range.first; entry != range.second; ++entry)
        {
            entry->array[entry->position] = accesses[i];
            *entry->dirty = true;
        }
    }
}

void OnAccessDestroyed(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        auto range = EntriesOf(InstanceIDOfNode(accesses[i]));
        if (range.first == range.second)
            continue;
        // The access is read back from the array because the storage callback keeps it current.
        // One entry is enough: all entries of an ID mean the same transform, and its node has a
        // single bit per system.
        TransformAccess first = range.first->array[range.first->position];
        if (first.hierarchy != nullptr)
        {
            TransformHierarchyChangeDispatch::SetSystemInterested(*first.hierarchy, first.index, s_AccessChangeHandle, false);
            TransformHierarchyChangeDispatch::SetSystemInterested(*first.hierarchy, first.index, s_AccessDestroyHandle, false);
        }
        for (TransformAccessArrayEntry* entry = range.first; entry != range.second; ++entry)
        {
            // The elements are cleared before the erase below, which invalidates the range's
            // pointers. A null hierarchy is what marks an array element as empty.
            entry->array[entry->position] = TransformAccess{nullptr, 0};
            *entry->dirty = true;
        }
        TransformAccessEntries& entries = *s_AccessEntries.Get();
        entries.erase(range.first, range.second);
    }
}

void CreateHierarchyDispatch(void*)
{
    if (s_HierarchyDispatch != nullptr)
        return;
    s_HierarchyDispatch = ZELKO_NEW(TransformHierarchyChangeDispatch, kMemDefault)();
    // The dispatch is new here, so the two systems get slots 0 and 1, and a node registered for
    // both carries the bits 1 and 2.
    s_AccessChangeHandle = s_HierarchyDispatch->RegisterSystem("kTransformAccessArrayChangeHandle", kHierarchyChangeStorage, &OnAccessStorageChanged);
    s_AccessDestroyHandle = s_HierarchyDispatch->RegisterSystem("kTransformAccessArrayDestroyHandle", kHierarchyChangeDestroyed, &OnAccessDestroyed);
}

void DestroyHierarchyDispatch(void*)
{
    if (s_HierarchyDispatch == nullptr)
        return;
    // Unregistering resets each handle to -1, so entries added afterwards no longer touch node
    // bits.
    s_HierarchyDispatch->UnregisterSystem(s_AccessChangeHandle);
    s_HierarchyDispatch->UnregisterSystem(s_AccessDestroyHandle);
    ZELKO_DELETE(s_HierarchyDispatch, kMemDefault);
}

// Defined ahead of the registration that receives it, since statics of one file are constructed in
// order.
InitCleanupRegistry::Node s_HierarchyDispatchNode;
RegisterInitCleanup s_HierarchyDispatchRegistration(s_HierarchyDispatchNode, &CreateHierarchyDispatch, &DestroyHierarchyDispatch, -2);

// Scratch list of transform accesses: on the stack up to the limit, else temporary memory.
class ScratchAccessList
{
public:
    explicit ScratchAccessList(uint32_t count)
        : m_Heap(count > TransformHierarchyChangeDispatch::kStackNodeLimit
                     ? static_cast<TransformAccess*>(ZELKO_MALLOC(kMemTempAlloc, sizeof(TransformAccess) * count))
                     : nullptr)
    {
    }
    ~ScratchAccessList()
    {
        if (m_Heap != nullptr)
            ZELKO_FREE(kMemTempAlloc, m_Heap);
    }
    TransformAccess* Get() { return m_Heap != nullptr ? m_Heap : m_Stack; }

private:
    TransformAccess m_Stack[TransformHierarchyChangeDispatch::kStackNodeLimit];
    TransformAccess* m_Heap;
};
}

TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatchPtr()
{
    return s_HierarchyDispatch;
}

// Inserting at the upper bound keeps the list sorted and puts equal IDs in insertion order: with
// IDs 3, 7, 9, a second 7 goes to index 2. The array element must already hold the transform's
// access, and the array and dirty flag must outlive the entry, because callbacks write through
// both pointers.
void AddTransformAccessArrayEntry(const TransformAccessArrayEntry& entry)
{
    TransformAccessEntries& entries = s_AccessEntries.GetOrCreate();
    auto less = [](const TransformAccessArrayEntry& a, const TransformAccessArrayEntry& b) { return a.instanceID < b.instanceID; };
    entries.insert(std::upper_bound(entries.begin(), entries.end(), entry, less), entry);
    TransformAccess access = entry.array[entry.position];
    if (access.hierarchy != nullptr && s_AccessChangeHandle != -1)
    {
        TransformHierarchyChangeDispatch::SetSystemInterested(*access.hierarchy, access.index, s_AccessChangeHandle, true);
        TransformHierarchyChangeDispatch::SetSystemInterested(*access.hierarchy, access.index, s_AccessDestroyHandle, true);
    }
}

uint32_t GetTransformAccessArrayEntryCount()
{
    TransformAccessEntries* entries = s_AccessEntries.Get();
    return entries != nullptr ? uint32_t(entries->size()) : 0;
}

TransformHierarchyChangeDispatch::TransformHierarchyChangeDispatch()
    : usedSystems(0)
{
    for (Slot& slot : slots)
    {
        slot.interest = 0;
        slot.callback = nullptr;
    }
}

// Takes the lowest free slot, where an interest of 0 means free, so kindMask must name at least
// one kind. Answers -1 with an error when all slots are taken.
TransformHierarchyChangeSystemHandle TransformHierarchyChangeDispatch::RegisterSystem(const char* name, uint32_t kindMask, Callback callback)
{
    for (int id = 0; id < kMaxSystems; ++id)
    {
        Slot& slot = slots[id];
        if (slot.interest != 0)
            continue;
        slot.interest = kindMask;
        slot.callback = callback;
        slot.name = name;
        usedSystems |= 1u << id;
        return id;
    }
    ErrorString("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return -1;
}

// Takes the handle by reference and sets it to -1, so a second call with the same variable does
// nothing.
void TransformHierarchyChangeDispatch::UnregisterSystem(TransformHierarchyChangeSystemHandle& id)
{
    if (id == -1)
        return;
    usedSystems &= ~(1u << id);
    slots[id].interest = 0;
    slots[id].callback = nullptr;
    slots[id].name.clear();
    id = -1;
}

void TransformHierarchyChangeDispatch::SetSystemInterested(TransformHierarchy& block, uint32_t node, TransformHierarchyChangeSystemHandle id, bool on)
{
    if (on)
        block.hierarchyInterest[node] |= 1u << id;
    else
        block.hierarchyInterest[node] &= ~(1u << id);
}

bool TransformHierarchyChangeDispatch::IsSystemInterested(const TransformHierarchy& block, uint32_t node, TransformHierarchyChangeSystemHandle id)
{
    return (block.hierarchyInterest[node] >> id) & 1;
}

uint32_t TransformHierarchyChangeDispatch::GetInterestIn(const TransformAccess& access, uint32_t kindMask) const
{
    uint32_t systems = 0;
    for (int id = 0; id < kMaxSystems; ++id)
        if (slots[id].interest & kindMask)
            systems |= 1u << id;
    return access.hierarchy->hierarchyInterest[access.index] & systems;
}

// Collects, system by system, the marked nodes and hands them over in one batch. The walk follows
// either the tree list or the parent links, for at most count nodes.
void TransformHierarchyChangeDispatch::NotifyNodes(TransformHierarchy& block, int32_t first, uint32_t count,
                                                   uint32_t kindMask, bool followParents)
{
    if (count == 0)
        return;
    // Leaves before any scratch memory is taken when no system hears these kinds.
    bool any = false;
    for (int id = 0; id < kMaxSystems && !any; ++id)
        any = (slots[id].interest & kindMask) != 0;
    if (!any)
        return;
    // Sized for the case where every node is marked; each system overwrites the list, so a
    // callback may use it only until it returns.
    ScratchAccessList scratch(count);
    TransformAccess* list = scratch.Get();
    for (int id = 0; id < kMaxSystems; ++id)
    {
        const Slot& slot = slots[id];
        if ((slot.interest & kindMask) == 0)
            continue;
        uint32_t bit = 1u << id;
        uint32_t found = 0;
        int32_t node = first;
        for (uint32_t i = 0; i < count && node != -1; ++i)
        {
            // The bit is read when the system's turn comes, so a mark cleared by an earlier slot's
            // callback is already gone.
            if (block.hierarchyInterest[node] & bit)
                list[found++] = TransformAccess{&block, uint32_t(node)};
            node = followParents ? block.parentIndex[node] : block.nextIndex[node];
        }
        if (found > 0 && slot.callback != nullptr)
            slot.callback(list, found);
    }
}

void TransformHierarchyChangeDispatch::NotifySubtree(TransformHierarchy& block, int32_t node, uint32_t kindMask)
{
    if (node < 0)
        return;
    // A subtree is one unbroken run of the tree list, so its first node and its size describe it
    // fully.
    NotifyNodes(block, node, block.subtreeSize[node], kindMask, false);
}

void TransformHierarchyChangeDispatch::NotifyAncestors(TransformHierarchy& block, int32_t node, uint32_t kindMask)
{
    if (node < 0)
        return;
    // The node itself counts too: a node two levels below the root gives 3.
    uint32_t count = 0;
    for (int32_t at = node; at != -1; at = block.parentIndex[at])
        ++count;
    NotifyNodes(block, node, count, kindMask, true);
}

void TransformHierarchyChangeDispatch::NotifyNode(const TransformAccess& access, uint32_t kindMask)
{
    // The node's bits are copied once, so marks changed by a callback do not affect the rest of
    // this loop.
    uint32_t interest = access.hierarchy->hierarchyInterest[access.index];
    for (int id = 0; id < kMaxSystems; ++id)
        if (((interest >> id) & 1) && (slots[id].interest & kindMask) && slots[id].callback != nullptr)
            slots[id].callback(&access, 1);
}

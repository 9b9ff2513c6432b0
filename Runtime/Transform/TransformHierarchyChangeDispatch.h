#pragma once
#include <cstdint>
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/CoreString.h"

// Hierarchy-change kinds (bit values of a kind mask).
enum TransformHierarchyChangeKind : uint32_t
{
    kHierarchyChangeStorage = 1,
    kHierarchyChangeChildren = 2,
    kHierarchyChangeParent = 4,
    kHierarchyChangeDestroyed = 8,
    kHierarchyChangeTransformReplaced = 16
};

typedef int32_t TransformHierarchyChangeSystemHandle;

// The registry of hierarchy systems: up to 31 consumers told at once, with the affected nodes,
// about structural changes of the nodes they marked in `hierarchyInterest`. Main thread only;
// callbacks run in slot order on the calling thread and must not change the tree they are told
// about. One global instance, made and released by the init and cleanup registry.
class TransformHierarchyChangeDispatch
{
public:
    static constexpr int kMaxSystems = 31;
    // Notifications of up to this many nodes take their scratch list from the stack.
    static constexpr uint32_t kStackNodeLimit = 124;
    typedef void (*Callback)(const TransformAccess* accesses, uint32_t count);

    TransformHierarchyChangeDispatch();

    TransformHierarchyChangeSystemHandle RegisterSystem(const char* name, uint32_t kindMask, Callback callback);
    void UnregisterSystem(TransformHierarchyChangeSystemHandle& id);
    static void SetSystemInterested(TransformHierarchy& block, uint32_t node, TransformHierarchyChangeSystemHandle id, bool on);
    static bool IsSystemInterested(const TransformHierarchy& block, uint32_t node, TransformHierarchyChangeSystemHandle id);
    // The interest bits of the node whose systems hear any kind of the mask.
    uint32_t GetInterestIn(const TransformAccess& access, uint32_t kindMask) const;

    void NotifySubtree(TransformHierarchy& block, int32_t node, uint32_t kindMask);
    void NotifyAncestors(TransformHierarchy& block, int32_t node, uint32_t kindMask);
    void NotifyNode(const TransformAccess& access, uint32_t kindMask);

    uint32_t GetUsedSystems() const { return usedSystems; }
    const core::string& GetSystemName(TransformHierarchyChangeSystemHandle id) const { return slots[id].name; }

private:
    struct Slot
    {
        uint32_t interest;
        Callback callback;
        core::string name;
    };
    // Calls each matching slot with the nodes of the chain or run that carry its bit.
    void NotifyNodes(TransformHierarchy& block, int32_t first, uint32_t count, uint32_t kindMask, bool followParents);

    uint32_t usedSystems;
    Slot slots[kMaxSystems];
};

// The global dispatch; null before start-up and after shutdown.
TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatchPtr();
inline TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch() { return *GetTransformHierarchyChangeDispatchPtr(); }

// An entry of a transform-access array handed to jobs: which array, which position, and the
// array's dirty flag. Entries are keyed by the transform's instance ID.
struct TransformAccessArrayEntry
{
    int32_t instanceID;
    TransformAccess* array;
    uint32_t position;
    bool* dirty;
};

// The registry of transform-access array entries, kept up to date by the two handle systems.
// Main thread only.
void AddTransformAccessArrayEntry(const TransformAccessArrayEntry& entry);
uint32_t GetTransformAccessArrayEntryCount();

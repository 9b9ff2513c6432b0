#pragma once
#include <cstdint>
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/OpenHashMap.h"

struct JobRange;
struct RTTI;

// Change kinds: bit positions of a kind mask.
enum TransformChangeKind
{
    kTransformChangeTranslation = 0,
    kTransformChangeRotation = 1,
    kTransformChangeScale = 2,
    kTransformChangeRendererKind = 3,
    kTransformChangeParent = 4,
    kTransformChangeUnusedKind5 = 5,
    kTransformChangeAnimation = 6,
    kTransformChangeSelf = 7,
    kTransformChangeUnusedKind8 = 8,
    kTransformChangeKindCount = 9
};

typedef int32_t TransformChangeSystemHandle;

// The registry of change systems: up to 64 consumers, one bit each, that collect the transforms
// that changed since they last looked. Nodes carry interest and changed masks; blocks with raised
// bits sit in `queue`. Registration, queueing and the start of a collection run on the main
// thread; the collection jobs own the blocks of their ranges and call the batch callbacks
// concurrently. One global instance, made and released by the init and cleanup registry.
class TransformChangeDispatch
{
public:
    static constexpr int kMaxSystems = 64;
    static constexpr int kBatchSize = 32;
    typedef void (*BatchCallback)(void* userData, int jobIndex, const TransformAccess* accesses, const uint64_t* masks,
                                  int count);
    typedef void (*CompletionCallback)(void* userData);

    TransformChangeDispatch();

    TransformChangeSystemHandle RegisterSystem(const char* name, uint32_t kindMask);
    TransformChangeSystemHandle RegisterSystemForType(const char* name, const RTTI& type, uint32_t kindMask);
    void UnregisterSystem(TransformChangeSystemHandle& id);
    uint64_t GetSystemsForChangeTypes(uint32_t kindMask) const;
    const core::string& GetSystemName(TransformChangeSystemHandle id) const { return systemNames[id]; }

    void SetSystemInterested(TransformHierarchy& block, uint32_t node, TransformChangeSystemHandle id, bool on);
    bool IsSystemInterested(const TransformHierarchy& block, uint32_t node, TransformChangeSystemHandle id) const;
    void AddTypeInterest(TransformHierarchy& block, uint32_t node, const RTTI& type);
    void RefreshTypeInterest(TransformHierarchy& block, uint32_t node, const RTTI& removedType);
    // The systems bound to the type (or a base of it), 0 when none.
    uint64_t GetTypeSystems(const RTTI& type) const;

    void QueueHierarchy(TransformHierarchy& block);
    void QueueHierarchyAccess(const TransformAccess& access) { QueueHierarchy(*access.hierarchy); }
    // Takes a destroyed block out of the queue: the last entry moves into its place.
    void RemoveFromQueue(TransformHierarchy& block);

    void GetChangedInJobs(uint64_t systems, BatchCallback batchCallback, void* userData, CompletionCallback completion);
    // The same collection walked on the calling thread alone, in queue order, each batch handed to
    // the callback as it fills (job index 0). The callback must not change transforms: it runs
    // while the queue is walked.
    void GetChangedOnCallingThread(uint64_t systems, BatchCallback batchCallback, void* userData);
    // Clears the systems' changes without handing them out.
    void ClearChanged(uint64_t systems);
    uint64_t CountPotentiallyChanged(uint64_t systems) const;
    uint32_t GetChangedTransforms(TransformChangeSystemHandle id, dynamic_array<TransformAccess>& out);
    uint32_t GetChangedTransformsAndMasks(uint64_t systems, dynamic_array<TransformAccess>& out,
                                          dynamic_array<uint64_t>& outMasks);
    bool AnyChanged(uint64_t systems);

    // Copies the masks of kinds 7, 0, 1 and 2 into the block's cached masks.
    void CopyKindMasksInto(TransformHierarchy& block) const;

    uint64_t GetPendingSystems() const { return pendingSystems; }
    const dynamic_array<TransformHierarchy*>& GetQueue() const { return queue; }
    uint64_t GetTypeBoundSystems() const { return typeBoundSystems; }
    uint64_t GetHasChangedSystems() const { return hasChangedSystems; }
    void SetHasChangedSystems(uint64_t mask) { hasChangedSystems = mask; }

private:
    // Ends a collection of the systems: the blocks each range kept (at the range's front) close up.
    void FinishCollection(uint64_t systems, const JobRange* ranges, const int64_t* keptCounts, int rangeCount);

    uint64_t pendingSystems;
    dynamic_array<TransformHierarchy*> queue;
    uint64_t kindSystems[kTransformChangeKindCount];
    uint64_t usedSystems;
    core::string systemNames[kMaxSystems];
    uint64_t typeBoundSystems;
    OpenHashMap<uint32_t, uint64_t> typeSystems;
    uint64_t hasChangedSystems;
};

// The global dispatch; null before start-up and after shutdown.
TransformChangeDispatch* GetTransformChangeDispatchPtr();
inline TransformChangeDispatch& GetTransformChangeDispatch() { return *GetTransformChangeDispatchPtr(); }

#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Utilities/OpenHashSet.h"

class Object;

// The mark step of the collection of unused objects: the objects it tracks, and which of them were
// found reachable. The sweep arrives with the player's asset unloading. Main thread only.
class UnusedObjectCollector
{
public:
    UnusedObjectCollector() = default;
    void Track(int32_t instanceID);
    // Marks the object of that ID reachable; 0 and untracked IDs are ignored.
    static void MarkInstanceID(int32_t instanceID, UnusedObjectCollector& collector);
    static void MarkObject(Object* object, UnusedObjectCollector& collector);
    bool IsMarked(int32_t instanceID) const { return m_Marked.Find(instanceID) != m_Marked.end(); }

private:
    OpenHashSet<int32_t> m_Tracked{kMemTempAlloc};
    OpenHashSet<int32_t> m_Marked{kMemTempAlloc};
};

// The attribute that marks the asset classes the collection of unused objects tracks, and its
// set of type indices (filled when the types are numbered).
const RTTI& GetTrackedAssetAttributeType();
const TypeAttributeSet& GetTrackedAssetTypeSet();
// The one attribute entry a tracked class lists in its registration.
const TypeAttribute* GetTrackedAssetAttribute();

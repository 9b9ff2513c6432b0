/*
 * Keeps two sets of instance IDs, tracked and marked. An ID must be tracked before it is marked,
 * since an earlier mark is dropped and not remembered. The static attribute and its type set are
 * tied together during static initialization.
 */
#include "Runtime/Misc/UnusedObjectCollector.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
RTTI s_TrackedAssetAttributeType;
TypeAttributeSet s_TrackedAssetTypeSet;
const TypeAttribute s_TrackedAssetAttribute = {&s_TrackedAssetAttributeType, nullptr};

struct LinkTrackedAssetSet
{
    // The set is defined above this object in the same file, so it is already constructed when
    // this constructor registers it.
    LinkTrackedAssetSet() { RegisterTypeAttributeSet(s_TrackedAssetTypeSet, &s_TrackedAssetAttributeType); }
} s_LinkTrackedAssetSet;
}

void UnusedObjectCollector::Track(int32_t instanceID)
{
    if (instanceID != 0)
        m_Tracked.Insert(instanceID);
}

void UnusedObjectCollector::MarkInstanceID(int32_t instanceID, UnusedObjectCollector& collector)
{
    if (instanceID == 0 || collector.m_Tracked.Find(instanceID) == collector.m_Tracked.end())
        return;
    collector.m_Marked.Insert(instanceID);
}

void UnusedObjectCollector::MarkObject(Object* object, UnusedObjectCollector& collector)
{
    if (object != nullptr)
        MarkInstanceID(object->GetInstanceID(), collector);
}

const RTTI& GetTrackedAssetAttributeType()
{
    return s_TrackedAssetAttributeType;
}

const TypeAttributeSet& GetTrackedAssetTypeSet()
{
    return s_TrackedAssetTypeSet;
}

const TypeAttribute* GetTrackedAssetAttribute()
{
    return &s_TrackedAssetAttribute;
}

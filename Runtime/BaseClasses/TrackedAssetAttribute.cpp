/*
 * Ties the tracked-asset attribute to its set of types: a static constructor links the set into
 * the registry's list, and TypeRegistry::InitializeAllTypes later sets a bit for each class that
 * lists the attribute.
 */
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"

namespace
{
RTTI s_TrackedAssetAttributeType;
TypeAttributeSet s_TrackedAssetTypeSet;
const TypeAttribute s_TrackedAssetAttribute = {&s_TrackedAssetAttributeType, nullptr};

struct LinkTrackedAssetSet
{
    LinkTrackedAssetSet() { RegisterTypeAttributeSet(s_TrackedAssetTypeSet, &s_TrackedAssetAttributeType); }
} s_LinkTrackedAssetSet;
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

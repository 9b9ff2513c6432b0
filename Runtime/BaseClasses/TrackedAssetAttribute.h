#pragma once
#include "Runtime/BaseClasses/TypeRegistry.h"

// The attribute that exempts a class from being walked by the collection of unused assets
// (GarbageCollectSharedAssets): its objects can be kept, but their references are not followed.
// Large leaf assets and the big registry objects carry it. Its set of type indices is filled
// when the types are numbered.
const RTTI& GetTrackedAssetAttributeType();
const TypeAttributeSet& GetTrackedAssetTypeSet();
// The one attribute entry such a class lists in its registration.
const TypeAttribute* GetTrackedAssetAttribute();

#pragma once
#include "Runtime/BaseClasses/TypeRegistry.h"

// The attribute that marks the asset classes the collection of unused objects tracks, and its
// set of type indices (filled when the types are numbered).
const RTTI& GetTrackedAssetAttributeType();
const TypeAttributeSet& GetTrackedAssetTypeSet();
// The one attribute entry a tracked class lists in its registration.
const TypeAttribute* GetTrackedAssetAttribute();

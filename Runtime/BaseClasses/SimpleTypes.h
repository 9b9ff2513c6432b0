#pragma once
#include "Runtime/BaseClasses/TypeRegistry.h"

// The plain value types that messages carry. Their records are registered with the native
// classes; each matches only itself in type tests.
enum SimpleTypeKind
{
    kSimpleTypeInt = 0,
    kSimpleTypeBool,
    kSimpleTypeFloat,
    kSimpleTypeMonoObject,
    kSimpleTypeCollision,
    kSimpleTypeVector3f,
    kSimpleTypeRootMotionData,
    kSimpleTypeCollision2D,
    kSimpleTypeAudioMixerLiveUpdateFloat,
    kSimpleTypeAudioMixerLiveUpdateBool,
    kSimpleTypePolygon2D,
    kSimpleTypeVoid,
    kSimpleTypeCount
};

RTTI& GetSimpleTypeRecord(SimpleTypeKind kind);
void RegisterSimpleTypes();

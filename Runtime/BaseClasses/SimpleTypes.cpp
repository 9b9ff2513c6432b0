/*
 * Holds one type record per plain value type and hands each to the type registry under a fixed ID
 * and name.
 */
#include "Runtime/BaseClasses/SimpleTypes.h"

namespace
{
RTTI s_SimpleTypes[kSimpleTypeCount];
// Indexed by kind, so it must keep the enum's order.
const char* const kSimpleTypeNames[kSimpleTypeCount] = {
    "int", "bool", "float", "MonoObject", "Collision", "Vector3f", "RootMotionData", "Collision2D",
    "AudioMixerLiveUpdateFloat", "AudioMixerLiveUpdateBool", "Polygon2D", "void"};
// Registration order, which the registry's type list keeps; the IDs follow the kinds.
const SimpleTypeKind kRegistrationOrder[kSimpleTypeCount] = {
    kSimpleTypeInt, kSimpleTypeBool, kSimpleTypeFloat, kSimpleTypeVoid, kSimpleTypePolygon2D, kSimpleTypeVector3f,
    kSimpleTypeAudioMixerLiveUpdateBool, kSimpleTypeAudioMixerLiveUpdateFloat, kSimpleTypeCollision,
    kSimpleTypeCollision2D, kSimpleTypeMonoObject, kSimpleTypeRootMotionData};
}

RTTI& GetSimpleTypeRecord(SimpleTypeKind kind)
{
    return s_SimpleTypes[kind];
}

void RegisterSimpleTypes()
{
    // The ID comes from the kind, not the position in the loop: void is registered fourth but gets
    // 100011.
    for (SimpleTypeKind kind : kRegistrationOrder)
        RegisterSimpleType(100000 + kind, &s_SimpleTypes[kind], kSimpleTypeNames[kind], "");
}

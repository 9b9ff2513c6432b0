#include "Runtime/BaseClasses/SimpleTypes.h"

namespace
{
RTTI s_SimpleTypes[kSimpleTypeCount];
const char* const kSimpleTypeNames[kSimpleTypeCount] = {
    "int", "bool", "float", "MonoObject", "Collision", "Vector3f", "RootMotionData", "Collision2D",
    "AudioMixerLiveUpdateFloat", "AudioMixerLiveUpdateBool", "Polygon2D", "void"};
}

RTTI& GetSimpleTypeRecord(SimpleTypeKind kind)
{
    return s_SimpleTypes[kind];
}

void RegisterSimpleTypes()
{
    for (int i = 0; i < kSimpleTypeCount; ++i)
        RegisterSimpleType(100000 + i, &s_SimpleTypes[i], kSimpleTypeNames[i], "");
}

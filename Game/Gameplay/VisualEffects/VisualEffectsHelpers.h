/*
 * Provides the checked array read shared by AnimationSequence, MaterialList and MaterialSwapper,
 * so that a bad list or index raises a managed error.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <string>
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"

using namespace ZelkoEngine;

namespace VisualEffectsHelpers
{
template<class T> T* Entry(ManagedArrayOf<T*>* list, int32_t index)
{
    // Must come before the range test, which reads the list's length.
    if (list == nullptr)
        RaiseManagedNullReference();
    // An empty list rejects every index, 0 included.
    if (index < 0 || index >= list->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    // The element may itself be null; AnimationSequence tests for that after the call.
    return list->template At<T*>(index);
}
}

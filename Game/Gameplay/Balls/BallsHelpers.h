#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/GameplaySupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using ZelkoEngine::GameObject;
using ZelkoEngine::Random;
using ZelkoEngine::Transform;

namespace BallsHelpers
{
[[noreturn]] inline void RaiseIndex()
{
    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

template<class T> T At(ManagedArrayOf<T>* array, int32_t index)
{
    if (array == nullptr)
        RaiseManagedNullReference();
    if (index < 0 || index >= array->length)
        RaiseIndex();
    return Item(array, index);
}
}

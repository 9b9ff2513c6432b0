#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SaveManager.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

namespace ProgressFacadeHelpers
{
[[noreturn]] inline void RaiseIndex()
{
    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

inline bool& FlagAt(ManagedArray* flags, int32_t index)
{
    if (flags == nullptr)
        RaiseManagedNullReference();
    if (index < 0 || index >= flags->length)
        RaiseIndex();
    return flags->At<bool>(index);
}
}

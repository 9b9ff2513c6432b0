#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

using namespace ZelkoEngine;

namespace SessionPropsHelpers
{
template<class T> T* Required(T* found)
{
    if (found == nullptr)
        RaiseManagedNullReference();
    return found;
}
}

#pragma once
// The engine object behind the managed self of an instance internal call. A null wrapper, a
// destroyed one (m_CachedPtr cleared) or one that stands for an object of another class raises
// System.NullReferenceException with an empty message into the managed caller; the check comes
// before any argument is used. Main thread.
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

template<class T>
T& GetScriptingObjectSelf(ScriptingObjectPtr self)
{
    T* object = dynamic_pptr_cast<T>(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(self)));
    if (object == nullptr)
        RaiseEmptyNullReferenceException();
    return *object;
}

// An engine-object argument: null for a null or destroyed wrapper or one of another class.
template<class T>
T* GetScriptingObjectArgument(ScriptingObjectPtr argument)
{
    return dynamic_pptr_cast<T>(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(argument)));
}

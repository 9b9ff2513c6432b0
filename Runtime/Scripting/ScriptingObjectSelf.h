#pragma once
// The engine object behind the managed self of an instance internal call. A null wrapper, a
// destroyed one (m_CachedPtr cleared) or one that stands for an object of another class raises
// System.NullReferenceException with an empty message into the managed caller; the check comes
// before any argument is used. Main thread.
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

// The class test of a wrapper's object, the cost every instance call pays: a registered object
// carries its type index in its flag word, which answers it without the virtual type query; an
// object without one (never registered, or of a type index too large to store) is asked.
template<class T>
inline T* CastScriptingWrapperObject(void* cachedPtr)
{
    Object* object = static_cast<Object*>(cachedPtr);
    if (object == nullptr)
        return nullptr;
    const RTTI& type = *T::GetTypeStatic();
    const uint32_t index = object->GetRuntimeTypeIndex();
    // Hint measured by bench/ScriptingApiBenchmarks.cpp (BoundWrapper).
    if (index != Object::kTypeIndexUnset) [[likely]]
        return index - type.typeIndex < type.subtreeCount ? static_cast<T*>(object) : nullptr;
    return object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

template<class T>
inline T& GetScriptingObjectSelf(ScriptingObjectPtr self)
{
    T* object = CastScriptingWrapperObject<T>(GetCachedPtrFromScriptingWrapper(self));
    // Hint measured by bench/ScriptingApiBenchmarks.cpp (BoundWrapper).
    if (object == nullptr) [[unlikely]]
        RaiseEmptyNullReferenceException();
    return *object;
}

// An engine-object argument: null for a null or destroyed wrapper or one of another class.
template<class T>
inline T* GetScriptingObjectArgument(ScriptingObjectPtr argument)
{
    return CastScriptingWrapperObject<T>(GetCachedPtrFromScriptingWrapper(argument));
}

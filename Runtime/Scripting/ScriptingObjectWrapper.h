#pragma once
// The managed wrappers of engine objects: at most one live wrapper per object, bound under the
// object registry lock; the wrapper's m_CachedPtr is the object, null once it was destroyed.
// Callable from any thread attached to the domain.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The engine object a wrapper points at: its first field (m_CachedPtr, at 16). Setting null
// detaches the wrapper, which then compares equal to null on the managed side.
void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr wrapper, void* nativeObject);
constexpr size_t kScriptingWrapperCachedPtrOffset = 16;
// Inline: every instance internal call reads it before anything else.
inline void* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kScriptingWrapperCachedPtrOffset) : nullptr;
}
ScriptingObjectPtr ConnectScriptingWrapperToObject(ScriptingObjectPtr wrapper, Object* object);
ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object);
ScriptingObjectPtr InstantiateScriptingWrapper(ScriptingClassPtr klass, Object* object);
ScriptingObjectPtr InstantiateScriptingWrapperWithConstructor(ScriptingClassPtr klass, Object* object,
                                                              ScriptingExceptionPtr* exception);
InstanceID GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper);
ScriptingObjectPtr InstanceIDToScriptingWrapper(InstanceID id);
// Native records that keep a ScriptingGCHandle as their first member.
ScriptingObjectPtr GetOrCreateTrackedReferenceWrapper(void* record, ScriptingClassPtr klass);
// The engine type that stores objects of the managed class, or null.
const RTTI* GetEngineTypeForScriptClass(ScriptingClassPtr klass);
ScriptingObjectPtr CreateScriptableObjectWithType(ScriptingObjectPtr systemType, bool reset);
void CreateScriptableObjectFromConstructor(ScriptingObjectPtr wrapper);
// Whether the object has a wrapper that is still reachable.
bool HasLiveScriptingWrapper(Object* object);

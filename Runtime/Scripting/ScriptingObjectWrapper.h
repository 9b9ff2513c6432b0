#pragma once
// The link between engine objects and their managed wrappers (ZelkoEngine.Object: m_CachedPtr at
// 16, m_InstanceID after it). Wrappers are found through the resolver that the object model
// installs at start-up; without one, no instance ID has a wrapper. Any attached thread.
#include "Runtime/Scripting/ScriptingTypes.h"

// The native object whose pointer the wrapper holds in its first field; null for null.
void* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper);
// Stores the native pointer in the wrapper's first field; null detaches the wrapper, which then
// compares equal to null on the managed side.
void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr wrapper, void* nativeObject);
// The instance ID of the engine object behind a managed engine object; 0 when the managed object
// is null or its engine object is gone.
int32_t GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper);

// Finds (loading it when needed, unless resolveFromMemory) the engine object of an instance ID and
// returns its wrapper, created when needed; null when there is no such object.
typedef ScriptingObjectPtr (*ScriptingWrapperResolver)(int32_t instanceID, bool resolveFromMemory);
void SetScriptingWrapperResolver(ScriptingWrapperResolver resolver);
ScriptingObjectPtr GetScriptingWrapperForInstanceID(int32_t instanceID, bool resolveFromMemory);

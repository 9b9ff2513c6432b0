#pragma once
// The word the engine attached to the class of a System.Type object (see
// SetScriptingClassEngineData), null for null, for an object that is not a System.Type and for a
// class without one. The backend's GetScriptingSystemTypeEngineData is this; the typed component
// queries, which ask it on every call, include this header to have it inline. Relaxed: the word is
// written on the main thread before scripts run.
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Scripting/ScriptingTypes.h"

inline const void* GetScriptingSystemTypeEngineDataInline(ScriptingObjectPtr systemType)
{
    const ManagedClass* klass = GetManagedClassFromSystemType(systemType);
    return klass != nullptr ? klass->engineData.load(std::memory_order_relaxed) : nullptr;
}

#pragma once
// A managed object as the bindings see it when they read only its first field (offset 16): the
// native record of a record-backed class, or m_CachedPtr of an engine-object wrapper. Lets a
// test hand a binding any first-field value without the managed class behind it.
#include "Runtime/Scripting/ScriptingTypes.h"

struct FakeManagedObject
{
    void* header[2] = {};
    void* firstField = nullptr;
    ScriptingObjectPtr AsManaged() { return reinterpret_cast<ScriptingObjectPtr>(this); }
};
static_assert(sizeof(void*) != 8 || __builtin_offsetof(FakeManagedObject, firstField) == 16, "first field at 16");

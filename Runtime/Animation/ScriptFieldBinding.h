#pragma once
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

// A float, double or bool field of a script object that an animation curve drives: the field
// type's element-kind code (2 boolean, 12 float, 13 double) and its byte offset from the start
// of the managed object. Resolved once when the curve binds, written every frame. Main thread.
struct ScriptFieldBinding
{
    int32_t kind = 0;
    int32_t offset = 0;
};

// Resolves a dotted path ("speed", "settings.gain") against the object's class and its bases up
// to, not including, the managed PlayableBehaviour or ScriptableObject class. Every part but the
// last must name an inline struct field. True when the path names a field of kind 2, 12 or 13
// that lies wholly inside the object.
bool ResolveScriptFieldBinding(const core::string& path, ScriptingObjectPtr object, ScriptFieldBinding& binding);
// The first instance field of that name in the class or its bases, stopping before the managed
// PlayableBehaviour and ScriptableObject classes, whose fields animation must not reach.
ScriptingFieldPtr FindScriptInstanceField(ScriptingClassPtr klass, const char* name, size_t nameLength);
// Writes one sampled value into the object's memory (data is the start of the managed object).
void WriteBoundScriptField(const ScriptFieldBinding& binding, void* data, float value);
bool IsFloatBinding(const ScriptFieldBinding& binding);
bool IsBoolBinding(const ScriptFieldBinding& binding);

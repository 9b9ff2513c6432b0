#pragma once
// Filling the managed records that physics messages hand to scripts (collisions, controller
// hits): fields are found by name in the class's registration; a field the class lacks is
// skipped. Main thread.
#include <cstdint>
#include <cstring>
#include "Runtime/Scripting/ScriptingBackend.h"

namespace ManagedRecordFields
{
// The field's offset in the object; -1 when the class has no such field.
inline int32_t FieldOffset(ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = FindScriptingFieldByName(klass, name);
    return field != nullptr ? GetScriptingFieldOffset(field) : -1;
}

template<class T>
void WriteField(ScriptingObjectPtr object, int32_t offset, const T& value)
{
    if (offset >= 0)
        std::memcpy(reinterpret_cast<char*>(object) + offset, &value, sizeof(T));
}
}

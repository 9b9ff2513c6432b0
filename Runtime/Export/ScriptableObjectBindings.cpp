// Internal calls of the managed ScriptableObject: the engine object behind a scriptable object
// made by the managed constructor, and new scriptable objects of a managed type. Static; main thread.
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
void ScriptableObject_CreateScriptableObject(ScriptingObjectPtr self)
{
    CreateScriptableObjectFromConstructor(self);
}

ScriptingObjectPtr ScriptableObject_CreateScriptableObjectInstanceFromType(ScriptingObjectPtr type)
{
    return CreateScriptableObjectWithType(type, true);
}
}

void Register_ScriptableObject_CreateScriptableObject()
{
    RegisterInternalCall("ZelkoEngine.ScriptableObject::CreateScriptableObject", &ScriptableObject_CreateScriptableObject);
}

void Register_ScriptableObject_CreateScriptableObjectInstanceFromType()
{
    RegisterInternalCall("ZelkoEngine.ScriptableObject::CreateScriptableObjectInstanceFromType",
                         &ScriptableObject_CreateScriptableObjectInstanceFromType);
}

/*
 * Keeps one process-wide hook table and answers type questions against the classes stored in it,
 * so a class pointer that is still null makes the matching question answer no.
 */
#include "Runtime/Serialization/ScriptBehaviourHooks.h"

ScriptBehaviourHooks& GetScriptBehaviourHooks()
{
    static ScriptBehaviourHooks hooks;
    return hooks;
}

bool IsScriptBehaviourType(const RTTI* type)
{
    const RTTI* behaviourType = GetScriptBehaviourHooks().behaviourType;
    return behaviourType != nullptr && type == behaviourType;
}

namespace
{
// A null type ends the test before it is dereferenced.
Object* AsType(Object* object, const RTTI* type)
{
    return object != nullptr && type != nullptr && object->IsDerivedFrom(*type) ? object : nullptr;
}
}

Object* AsScriptBehaviour(Object* object)
{
    return AsType(object, GetScriptBehaviourHooks().behaviourType);
}

Object* AsScript(Object* object)
{
    return AsType(object, GetScriptBehaviourHooks().scriptType);
}

#pragma once
// What loading and reporting need of script behaviours and their scripts, whose classes live with
// the managed runtime above this layer. That layer fills the table before main when it is linked;
// while it is empty no object counts as a script behaviour or a script, and nothing is asked of
// them. Written before main, read afterwards from any thread.
#include <cstdint>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

struct ScriptBehaviourHooks
{
    // The script behaviour's class and the script asset's class.
    const RTTI* behaviourType = nullptr;
    const RTTI* scriptType = nullptr;
    // The instance ID of the behaviour's script (0 for none).
    InstanceID (*scriptOf)(const Object& behaviour) = nullptr;
    int32_t (*executionOrder)(const Object& script) = nullptr;
    core::string (*scriptFullClassName)(const Object& script) = nullptr;
    // A loaded behaviour refers to the script of that ID, and gets a managed instance when the
    // script (null when it was not found) knows its managed class.
    void (*attachLoadedScript)(Object& behaviour, InstanceID scriptID, Object* script) = nullptr;
    // The behaviour's managed instance (null for none), and the instance size of a managed object's
    // class.
    ScriptingObjectPtr (*managedInstance)(const Object& behaviour) = nullptr;
    int32_t (*managedInstanceSize)(ScriptingObjectPtr instance) = nullptr;
};
ScriptBehaviourHooks& GetScriptBehaviourHooks();

// Whether the type is exactly the script behaviour's class.
bool IsScriptBehaviourType(const RTTI* type);
// The object when it is a script behaviour (or of a class derived from it), else null.
Object* AsScriptBehaviour(Object* object);
// The object when it is a script (or of a class derived from it), else null.
Object* AsScript(Object* object);

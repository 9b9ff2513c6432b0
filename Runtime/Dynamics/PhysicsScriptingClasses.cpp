/*
 * Defines the lookup record for the managed classes listed in PHYSICS_SCRIPTING_CLASSES.
 */
#include "Runtime/Dynamics/PhysicsScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

ZELKO_DEFINE_SCRIPTING_CLASS_RECORD(PhysicsScriptingClasses, "ZelkoEngine.PhysicsModule.dll", PHYSICS_SCRIPTING_CLASSES)

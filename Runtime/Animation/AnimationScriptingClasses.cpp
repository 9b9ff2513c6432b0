/*
 * Expands the header's entry list a second time, to define the record declared there.
 */
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

ZELKO_DEFINE_SCRIPTING_CLASS_RECORD(AnimationScriptingClasses, "ZelkoEngine.AnimationModule.dll", ANIMATION_SCRIPTING_CLASSES)

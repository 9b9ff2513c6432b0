/*
 * Defines the record of this module's managed classes and methods.
 */
#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

ZELKO_DEFINE_SCRIPTING_CLASS_RECORD(GameCenterScriptingClasses, "ZelkoEngine.GameCenterModule.dll", GAME_CENTER_SCRIPTING_CLASSES)
